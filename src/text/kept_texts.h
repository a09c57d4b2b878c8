// The texts of a run's input files, kept once read: each file is read from
// disk once per run, and every later variant and table that reads the same
// file takes the text it was prepared into the first time, with what its
// preparation found, so that the lines it printed can be said again.
//
// A text is kept by the identity of its file (platform::FileIdentity: the same
// file reached by any spelling of its path or by any of its links is one) and
// by how it was prepared: as which kind of input, under -utf8 or not. What a
// run writes or removes drops every text of that file (output_files.h); past
// kKeptTextsLimit bytes in total the texts of the file used least recently are
// dropped, and that file, read again, is read as it is then.
//
// The identity of the file at a path is looked up once per run too
// (PathLookups): the paths that every variant and language asks for again are
// not looked at again, the paths where nothing stands among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "text/input_prefetch.h"
#include "text/utf8_input.h"

// How an input file is prepared once read.
enum InputKind : int32_t {
  InputTemplate,       // a template: decided under -utf8
  InputTextFile,       // a text file: taken as UTF-8 or not; without -utf8 a
                       // UTF-8 one is turned into character references, under
                       // it every one that holds text is decided
  InputConfiguration,  // a configuration: its lines, its byte order mark
  InputPatch,          // a stylesheet patch: decided under -utf8
  InputStylesheet,     // a stylesheet: decided under -utf8
};

// Whether a file that holds no byte stood where an input was read, as its
// reading found: a missing path is none. Untold where the text did not come
// from a reading of the disk by the path (a checking run's own record of it,
// or a reading as another kind), and the disk is asked then.
enum HeldNoByte : int8_t { HeldNoByteUntold, HeldNoByteNo, HeldNoByteYes };

// An input file's text as its kind prepared it, and what the preparation
// found. The texts are shared: what a caller holds stays as it is when the
// kept texts drop it.
struct InputText {
  // The text as the kind prepared it.
  std::shared_ptr<const std::string> text;
  // The text that reading the file back gives (normalisedText); none for a
  // configuration whose reading stopped before its end, and none under -utf8
  // for a template or a patch that was converted.
  std::shared_ptr<const std::string> read;
  // Under -utf8, what the file was decided as; else DecidedUtf8.
  DecidedEncoding decided = DecidedUtf8;
  // A text file: its text is not empty and is taken as UTF-8 (detectEncoding).
  bool takenAsUtf8 = false;
  // A configuration without -utf8: it begins with a UTF-8 byte order mark.
  bool byteOrderMark = false;
  // Where the text is empty: whether the file held no byte.
  HeldNoByte heldNoByte = HeldNoByteUntold;
  // For a text that was read ahead (text/input_prefetch.h): what the reading
  // ahead made of `read` besides, which the template reader asked for (its
  // index of the text). Never kept.
  std::shared_ptr<void> madeAhead;
};

// A configuration file as read: its lines as its kind prepared them (the
// text holds each line as reading trims it, followed by one line feed), and
// whether reading stopped before the end of the file, and why.
struct ConfigurationText {
  InputText prepared;
  bool readFailed = false;
  SystemFailure failure;
};

// The most bytes of text kept at once.
constexpr std::size_t kKeptTextsLimit = std::size_t(64) << 20;

// What the run's lookups of paths found (platform::lookUpFile), so that a
// path asked for again is not looked at again: the file that stood there, or
// that nothing stood at its name in a directory whose identity could be told.
// A directory, a link that names nothing and what could not be looked at are
// looked at every time. What the run changes drops what it may have changed
// (OutputFiles): a file written or removed, the lookups that found it; a file
// made where nothing stood, the lookups that found nothing in its directory,
// by any spelling of it; a directory made or a file removed, every lookup.
class PathLookups {
 public:
  // fileIdentity(path, identity, exists) as the run has found it: looked up
  // now where no lookup of `path` is remembered, and remembered. The inputs
  // of the run are looked up so.
  bool identify(const char* path, platform::FileIdentity& identity, bool& exists);
  // identify, but a path looked up now is not remembered: the outputs, which
  // the run looks up once each, as it writes them, are looked up so.
  bool recall(const char* path, platform::FileIdentity& identity, bool& exists);

  // Drops the lookups that found the file `identity`.
  void forgetFile(const platform::FileIdentity& identity);
  // Drops the lookup of `path`, as it is spelled.
  void forgetPath(const char* path);
  // A file was made at `path`, where nothing stood: drops the lookups that
  // found nothing in its directory, under whichever name, since another
  // spelling of the new file's may be among them.
  void fileMade(const char* path);
  // Drops every lookup.
  void forgetAll();

  // The paths whose lookups are remembered.
  std::size_t size() const { return paths_.size(); }

 private:
  struct Lookup {
    bool identified = false;
    platform::FileIdentity file;            // identified: the file found
    platform::DirectoryIdentity directory;  // else: where nothing was found
  };
  using Paths = std::unordered_map<std::string, Lookup>;

  // identify, and `remember` whether a lookup made now is remembered.
  bool lookUp(const char* path, platform::FileIdentity& identity, bool& exists, bool remember);
  // The remembered lookup of `path`, or none.
  Paths::iterator find(const char* path);
  // Drops the remembered lookup `found`, and its place in the lists below.
  void erase(Paths::iterator found);
  // The identity of the directory in which the last name of `path` is looked
  // up, in `directory`; false where it cannot be told, or where that name is
  // none ("", "." or "..").
  bool directoryOf(const char* path, platform::DirectoryIdentity& directory);

  Paths paths_;
  // What find looks for, in memory kept from one lookup to the next.
  std::string probe_;
  // The paths whose lookup found each file, and those that found nothing in
  // each directory: the keys of `paths_`.
  std::multimap<platform::FileIdentity, const std::string*> foundAt_;
  std::multimap<platform::DirectoryIdentity, const std::string*> missingIn_;
  // The identities of the directories looked in, by their paths.
  std::map<std::string, platform::DirectoryIdentity, std::less<>> directories_;
};

class KeptTexts {
 public:
  explicit KeptTexts(std::size_t limit = kKeptTextsLimit) : limit_(limit) {}
  KeptTexts(const KeptTexts&) = delete;
  KeptTexts& operator=(const KeptTexts&) = delete;

  // The text of the file `identity` as `kind` prepared it under `utf8`, into
  // `found`; false where none is kept. The file counts as used now.
  bool find(const platform::FileIdentity& identity, InputKind kind, bool utf8, InputText& found);

  // The text that reading back the file `identity` gave when one of its
  // kinds was kept, or none. The file counts as used now.
  std::shared_ptr<const std::string> readBack(const platform::FileIdentity& identity);

  // Keeps `prepared` as the text of the file `identity` prepared as `kind`
  // under `utf8`, and drops the texts of the files used least recently until
  // what is kept is within the limit, this one's too where it alone is past
  // it.
  void keep(const platform::FileIdentity& identity, InputKind kind, bool utf8,
            const InputText& prepared);

  // Drops every text of the file `identity`, and the lookups that found it.
  void forget(const platform::FileIdentity& identity);

  // From now on input files are read ahead on threads beside the run, where
  // the machine has more than one core (text/input_prefetch.h).
  void startReadingAhead();
  // The readings ahead, or none. What forget drops, they drop too.
  InputPrefetch* readingsAhead() { return readingsAhead_.get(); }
  // The lookups of paths of the run, shared by the passes that share these
  // texts.
  PathLookups& lookups() { return lookups_; }

  // The bytes of text kept: each text counted once, however many kinds share
  // it.
  std::size_t bytes() const { return bytes_; }

  // The files whose texts are kept.
  std::size_t files() const { return files_.size(); }

 private:
  using Preparation = std::pair<InputKind, bool>;
  struct File {
    std::map<Preparation, InputText> prepared;
    std::size_t bytes = 0;
    std::list<platform::FileIdentity>::iterator use;
  };

  // Drops every text of the file `identity`.
  void dropTexts(const platform::FileIdentity& identity);
  // Marks `file` as used now.
  void touch(File& file);
  // The bytes of the distinct texts of `file`.
  static std::size_t bytesOf(const File& file);
  // Drops the file whose texts were used least recently.
  void dropLeastRecent();

  const std::size_t limit_;
  std::size_t bytes_ = 0;
  std::map<platform::FileIdentity, File> files_;
  // The kept files, the least recently used first.
  std::list<platform::FileIdentity> uses_;
  PathLookups lookups_;
  std::unique_ptr<InputPrefetch> readingsAhead_;
};
