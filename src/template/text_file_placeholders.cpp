#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "page_syntax.h"
#include "platform/platform.h"
#include "program_error.h"
#include "text/encoding.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

bool isTextFilePlaceholder(const std::string& name, const PlaceholderValue& value) {
  return value.origin == OriginConfigured && value.kind != KindDollar &&
         name != syntax::kOptionListName;
}

// The file that a placeholder without a configured file name reads: one per
// name and language, ful.info.def.txt for the base language and
// ful.info.def.eng.txt for eng.
std::string defaultFileName(const std::string& name, const std::string& code) {
  std::string fileName;
  fileName.reserve(name.size() + code.size() + 13);
  fileName.append("ful.").append(name).append(".def");
  if (!code.empty()) fileName.append(".").append(code);
  return fileName.append(".txt");
}

// Whether some language's template uses `name`.
bool usedByATemplate(const LanguageTables& tables, const std::string& name) {
  for (const auto& entry : tables) {
    const auto found = entry.second.find(name);
    if (found != entry.second.end() && found->second.kind != KindAbsent) return true;
  }
  return false;
}

// What an error about the file that the "+" line `line` names adds: the
// line, and why a value that reads like text was taken as a file name.
std::string namedByNote(const EntrySources& sources, const ConfigLine& line,
                        const std::string& code, const std::string& name,
                        const PlaceholderValue& value) {
  std::string note = "named by " + sources.configPath + "(" + Generator::numberText(line.number) +
                     "): " + line.text;
  if (value.kind == KindAbsent) {
    note += "; " + Generator::pathWithSuffix(sources.templatePath.c_str(), code.c_str()) +
            " does not use $" + name + ", so its value is read as a file name";
  }
  return note;
}

// What the "not found" warning of the file at `path`, read as `input`, adds:
// that the file is there, where it holds no byte. Text files are inputs, so
// the disk tells: its reading, or where that did not tell, the disk again.
std::vector<std::string> emptyFileNotes(const char* path, const InputText& input) {
  const bool empty =
      input.heldNoByte == HeldNoByteUntold ? isEmptyFile(path) : input.heldNoByte == HeldNoByteYes;
  if (!empty) return {};
  return {std::string(path) + " is there but empty; an empty file counts as missing"};
}

}  // namespace

void Generator::loadTextFilePlaceholders(LanguageTables& tables, const char* templateDir,
                                         bool ignoreMissing, const EntrySources* sources) const {
  for (auto& [code, table] : tables) {
    for (auto& [name, value] : table) {
      if (!isTextFilePlaceholder(name, value)) continue;
      const bool configured = !value.text.empty();
      PathBuffer path;
      InputText input;
      try {
        copyIntoPathBuffer(path, templateDir);
        platform::pathAppend(path,
                             configured ? value.text.c_str() : defaultFileName(name, code).c_str());
        // A default file name is only an offer: without the file the
        // placeholder is empty.
        input = readPrepared(path.c_str(), configured && !ignoreMissing, InputTextFile);
      } catch (ProgramError& error) {
        // Only here is it known which configuration line named the file.
        const ConfigLine* line = sources != nullptr ? sources->lineOf(code, name) : nullptr;
        if (configured && line != nullptr) {
          error.addNote(namedByNote(*sources, *line, code, name, value));
        }
        throw;
      }
      // What the text held and was taken as is said again on every reading.
      const std::string& content = *input.read;
      const bool takenAsUtf8 = input.takenAsUtf8;
      const std::string pathText = path.str();
      notes_.textFileRead(pathText, content, takenAsUtf8);
      if (content.empty()) {
        // A block without content still keeps what the template holds
        // between its markers, so its file is not missed. The missing file
        // of a name no template uses changes no page and would repeat on
        // every run: a minor warning, which -quiet leaves out. The notes
        // hear of it first: they count a text lost from a page, and where a
        // finding of theirs tells why the file was looked for at all, the
        // warning is left to it.
        if (value.kind != KindBlock && !notes_.textFileMissing(code, name, value.kind)) {
          messages_.say(
              usedByATemplate(tables, name) ? MessageKind::Warning : MessageKind::MinorWarning,
              "file " + pathText + " not found", emptyFileNotes(path.c_str(), input));
        }
      } else if (utf8()) {
        sayDecided(pathText, input.decided);
      } else if (takenAsUtf8) {
        // Its text is written with character references (readPrepared).
        messages_.say(MessageKind::Notice, "file " + pathText + " has utf8 encoding");
      }
      value.text.assign(*input.text);
    }
  }
}
