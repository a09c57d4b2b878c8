#include "text/kept_texts.h"

#include <algorithm>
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
  File& file = found->second;
  file.prepared[Preparation(kind, utf8)] = prepared;
  bytes_ -= file.bytes;
  file.bytes = bytesOf(file);
  bytes_ += file.bytes;
  while (bytes_ > limit_ && !uses_.empty()) dropLeastRecent();
}

void KeptTexts::forget(const platform::FileIdentity& identity) {
  dropTexts(identity);
  lookups_.forgetFile(identity);
}

void KeptTexts::dropTexts(const platform::FileIdentity& identity) {
  const auto file = files_.find(identity);
  if (file == files_.end()) return;
  bytes_ -= file->second.bytes;
  uses_.erase(file->second.use);
  files_.erase(file);
}

void KeptTexts::touch(File& file) {
  uses_.splice(uses_.end(), uses_, file.use);
}

std::size_t KeptTexts::bytesOf(const File& file) {
  // The kinds that leave a file's text as reading gives it share that text.
  std::vector<const std::string*> counted;
  std::size_t total = 0;
  for (const auto& entry : file.prepared) {
    for (const std::string* text : {entry.second.text.get(), entry.second.read.get()}) {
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
  const auto found = paths_.find(path);
  if (found != paths_.end()) {
    exists = found->second.identified;
    if (exists) identity = found->second.file;
    return exists;
  }
  const platform::LookupOutcome outcome = platform::lookUpFile(path, identity, exists);
  if (!remember) return outcome == platform::LookupFile;
  Lookup lookup;
  switch (outcome) {
    case platform::LookupFile:
      lookup.identified = true;
      lookup.file = identity;
      foundAt_[identity].emplace_back(path);
      paths_.emplace(path, lookup);
      return true;
    case platform::LookupNothing:
      // Where the directory cannot be told, a file made in it could not be
      // told from one made elsewhere.
      if (directoryOf(path, lookup.directory)) {
        missingIn_[lookup.directory].emplace_back(path);
        paths_.emplace(path, lookup);
      }
      return false;
    case platform::LookupOther:
      break;
  }
  return false;
}

bool PathLookups::directoryOf(const char* path, platform::DirectoryIdentity& directory) {
  // The directory is what stands before the last name, "." where nothing
  // does; the last name must name an entry of it.
  const std::string within = platform::pathBeside(path, ".");
  const std::string name = path + (within.size() - 1);
  if (name.empty() || name == "." || name == "..") return false;
  const auto known = directories_.find(within);
  if (known != directories_.end()) {
    directory = known->second;
    return true;
  }
  if (!platform::directoryIdentity(within, directory)) return false;
  directories_.emplace(within, directory);
  return true;
}

template <typename Key>
void PathLookups::unlist(std::map<Key, std::vector<std::string>>& lists, const Key& key,
                         const std::string& path) {
  const auto list = lists.find(key);
  if (list == lists.end()) return;
  std::vector<std::string>& paths = list->second;
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
  if (paths.empty()) lists.erase(list);
}

void PathLookups::forgetFile(const platform::FileIdentity& identity) {
  const auto list = foundAt_.find(identity);
  if (list == foundAt_.end()) return;
  for (const std::string& path : list->second) paths_.erase(path);
  foundAt_.erase(list);
}

void PathLookups::forgetPath(const char* path) {
  const auto found = paths_.find(path);
  if (found == paths_.end()) return;
  if (found->second.identified) {
    unlist(foundAt_, found->second.file, found->first);
  } else {
    unlist(missingIn_, found->second.directory, found->first);
  }
  paths_.erase(found);
}

void PathLookups::fileMade(const char* path) {
  forgetPath(path);
  platform::DirectoryIdentity directory;
  if (!directoryOf(path, directory)) {
    // Where its directory cannot be told, it may be any.
    forgetAll();
    return;
  }
  const auto list = missingIn_.find(directory);
  if (list == missingIn_.end()) return;
  for (const std::string& missing : list->second) paths_.erase(missing);
  missingIn_.erase(list);
}

void PathLookups::forgetAll() {
  paths_.clear();
  foundAt_.clear();
  missingIn_.clear();
  directories_.clear();
}
