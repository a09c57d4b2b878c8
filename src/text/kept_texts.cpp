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
  const platform::FileIdentity oldest = uses_.front();
  forget(oldest);
}
