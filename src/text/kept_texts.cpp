/*
 * Keeps prepared texts in a map by file identity and drops the least recently used files once
 * their bytes pass the limit. Each map entry holds an iterator to its place in a list ordered by
 * use, so the map, the list and the byte total must change together. The path lookups keep a
 * similar bond: two multimaps point at the keys of the path map, and an entry leaves both sides in
 * one call. A reader first asks for a path's identity, then for the text kept under it.
 */
#include "text/kept_texts.h"

#include <algorithm>
#include <cstring>
#include <utility>

bool KeptTexts::find(const platform::FileIdentity& identity, InputKind kind, bool utf8,
                     InputText& found) {
  const auto file = files_.find(identity);
  if (file == files_.end()) return false;
  const auto prepared = file->second.prepared.find(Preparation(kind, utf8));
  if (prepared == file->second.prepared.end()) return false;
  touch(file->second);
  found = prepared->second;
  return true;
}

std::shared_ptr<const std::string> KeptTexts::readBack(const platform::FileIdentity& identity) {
  const auto file = files_.find(identity);
  if (file == files_.end()) return nullptr;
  // An entry whose `read` was not kept is passed over, as another kind may still hold it.
  for (const auto& entry : file->second.prepared) {
    if (entry.second.read) {
      touch(file->second);
      return entry.second.read;
    }
  }
  return nullptr;
}

void KeptTexts::keep(const platform::FileIdentity& identity, InputKind kind, bool utf8,
                     const InputText& prepared) {
  auto found = files_.find(identity);
  if (found == files_.end()) {
    found = files_.emplace(identity, File()).first;
    found->second.use = uses_.insert(uses_.end(), identity);
  } else {
    touch(found->second);
  }
  // The list end is the newest place, so this file goes last, and only when it alone is over the
  // limit. `file` must not be used after the loop, which may have erased it. With a limit of 25
  // and three files of 10 bytes, the total reaches 30 and one drop brings it to 20.
  File& file = found->second;
  file.prepared[Preparation(kind, utf8)] = prepared;
  bytes_ -= file.bytes;
  file.bytes = bytesOf(file);
  bytes_ += file.bytes;
  while (bytes_ > limit_ && !uses_.empty()) dropLeastRecent();
}

void KeptTexts::startReadingAhead() {
  const unsigned threads = InputPrefetch::threadsForMachine();
  // Texts read ahead wait for a variant or two: a fraction of what is kept.
  if (readingsAhead_ == nullptr && threads > 0) {
    // Half the limit, so 32 MiB with the default of 64 MiB. A second call leaves the existing
    // readings alone.
    readingsAhead_ = std::make_unique<InputPrefetch>(threads, limit_ / 2);
  }
}

void KeptTexts::forget(const platform::FileIdentity& identity) {
  if (readingsAhead_ != nullptr) readingsAhead_->forget(identity);
  dropTexts(identity);
  lookups_.forgetFile(identity);
}

void KeptTexts::dropTexts(const platform::FileIdentity& identity) {
  const auto file = files_.find(identity);
  if (file == files_.end()) return;
  bytes_ -= file->second.bytes;
  // The list node goes first, because its iterator is stored in the map entry erased next.
  uses_.erase(file->second.use);
  files_.erase(file);
}

void KeptTexts::touch(File& file) {
  // Splicing moves the node without invalidating `use`, so the stored iterator stays good.
  uses_.splice(uses_.end(), uses_, file.use);
}

std::size_t KeptTexts::bytesOf(const File& file) {
  // The kinds that leave a file's text as reading gives it share that text.
  std::vector<const std::string*> counted;
  std::size_t total = 0;
  for (const auto& entry : file.prepared) {
    for (const std::string* text : {entry.second.text.get(), entry.second.read.get()}) {
      // Texts are compared by address, not content: a 10-byte text shared as `text` and `read`
      // counts 10, two separate equal copies count 20.
      if (text == nullptr || std::find(counted.begin(), counted.end(), text) != counted.end()) {
        continue;
      }
      counted.push_back(text);
      total += text->size();
    }
  }
  return total;
}

void KeptTexts::dropLeastRecent() {
  // The file is where it was: only its texts go.
  const platform::FileIdentity oldest = uses_.front();
  dropTexts(oldest);
}

bool PathLookups::identify(const char* path, platform::FileIdentity& identity, bool& exists) {
  return lookUp(path, identity, exists, true);
}

bool PathLookups::recall(const char* path, platform::FileIdentity& identity, bool& exists) {
  return lookUp(path, identity, exists, false);
}

bool PathLookups::lookUp(const char* path, platform::FileIdentity& identity, bool& exists,
                         bool remember) {
  const Paths::iterator found = find(path);
  if (found != paths_.end()) {
    exists = found->second.identified;
    if (exists) identity = found->second.file;
    return exists;
  }
  const platform::LookupOutcome outcome = platform::lookUpFile(path, identity, exists);
  // A remembered hit is used above even when `remember` is false; only storing depends on it.
  if (!remember || outcome == platform::LookupOther) return outcome == platform::LookupFile;
  Lookup lookup;
  lookup.identified = outcome == platform::LookupFile;
  lookup.file = identity;
  // Where the directory cannot be told, a file made in it could not be told
  // from one made elsewhere.
  if (!lookup.identified && !directoryOf(path, lookup.directory)) return false;
  // `probe_` still holds `path` from the find above. The key's address survives rehashing, which
  // lets the multimaps point at it.
  const std::string* const spelled = &paths_.emplace(probe_, lookup).first->first;
  if (lookup.identified) {
    foundAt_.emplace(identity, spelled);
  } else {
    missingIn_.emplace(lookup.directory, spelled);
  }
  return lookup.identified;
}

PathLookups::Paths::iterator PathLookups::find(const char* path) {
  probe_.assign(path);
  return paths_.find(probe_);
}

void PathLookups::erase(Paths::iterator found) {
  // Many paths may share one list key, so the entry is picked by the key's address. It must be
  // unlisted before the path is erased, while that key still exists.
  const std::string* const spelled = &found->first;
  const auto unlist = [spelled](auto& lists, const auto& key) {
    const auto range = lists.equal_range(key);
    for (auto listed = range.first; listed != range.second; ++listed) {
      if (listed->second == spelled) {
        lists.erase(listed);
        return;
      }
    }
  };
  if (found->second.identified) {
    unlist(foundAt_, found->second.file);
  } else {
    unlist(missingIn_, found->second.directory);
  }
  paths_.erase(found);
}

bool PathLookups::directoryOf(const char* path, platform::DirectoryIdentity& directory) {
  // The directory is what stands before the last name, "." where nothing
  // does; the last name must name an entry of it.
  const std::string within = platform::pathBeside(path, ".");
  // For "tpl/m.txt", `within` is "tpl/.", 5 characters long, so the name starts at offset 4.
  const char* const name = path + (within.size() - 1);
  if (*name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  const auto known = directories_.find(within);
  if (known != directories_.end()) {
    directory = known->second;
    return true;
  }
  if (!platform::directoryIdentity(within, directory)) return false;
  directories_.emplace(within, directory);
  return true;
}

void PathLookups::forgetFile(const platform::FileIdentity& identity) {
  const auto range = foundAt_.equal_range(identity);
  for (auto listed = range.first; listed != range.second; ++listed) {
    // Calling `erase` here would remove the list entry the loop stands on, so the paths go first
    // and the whole range after.
    paths_.erase(paths_.find(*listed->second));
  }
  foundAt_.erase(range.first, range.second);
}

void PathLookups::forgetPath(const char* path) {
  const Paths::iterator found = find(path);
  if (found != paths_.end()) erase(found);
}

void PathLookups::fileMade(const char* path) {
  // Needed besides the directory's range below, which lists only failed lookups: this path may be
  // remembered as a found file.
  forgetPath(path);
  platform::DirectoryIdentity directory;
  if (!directoryOf(path, directory)) {
    // Where its directory cannot be told, it may be any.
    forgetAll();
    return;
  }
  const auto range = missingIn_.equal_range(directory);
  for (auto listed = range.first; listed != range.second; ++listed) {
    paths_.erase(paths_.find(*listed->second));
  }
  missingIn_.erase(range.first, range.second);
}

void PathLookups::forgetAll() {
  paths_.clear();
  foundAt_.clear();
  missingIn_.clear();
  // Directory identities are dropped only here, so a path may name another directory afterwards.
  directories_.clear();
}
