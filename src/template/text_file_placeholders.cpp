#include <ostream>
#include <string>

#include "generator.h"
#include "page_syntax.h"
#include "platform/platform.h"
#include "program_error.h"
#include "text/encoding.h"
#include "text/string_utils.h"

namespace {

bool isTextFilePlaceholder(const std::string& name, const PlaceholderValue& value) {
  return value.origin == OriginConfigured && value.kind != KindDollar &&
         name != syntax::kOptionListName;
}

// The file that a placeholder without a configured file name reads: one per
// name and language, ful.info.def.txt for the base language and
// ful.info.def.eng.txt for eng.
std::string defaultFileName(const std::string& name, const std::string& code) {
  std::string fileName = "ful." + name + ".def";
  if (!code.empty()) fileName += "." + code;
  return fileName + ".txt";
}

// The names that some language's template uses.
NameSet namesInUse(const LanguageTables& tables) {
  NameSet names;
  for (const auto& entry : tables) {
    for (const auto& [name, value] : entry.second) {
      if (value.kind != KindAbsent) names.insert(name);
    }
  }
  return names;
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

}  // namespace

void Generator::loadTextFilePlaceholders(LanguageTables& tables, const char* templateDir,
                                         bool ignoreMissing, const EntrySources* sources) const {
  // A quiet run leaves out the missing files of names no template uses: they
  // would repeat on every run and change no page.
  const NameSet inUse = quiet() ? namesInUse(tables) : NameSet();
  for (auto& [code, table] : tables) {
    for (auto& [name, value] : table) {
      if (!isTextFilePlaceholder(name, value)) continue;
      const bool configured = !value.text.empty();
      PathBuffer path;
      std::string content;
      try {
        copyIntoPathBuffer(path, templateDir);
        platform::pathAppend(path,
                             configured ? value.text.c_str() : defaultFileName(name, code).c_str());
        // A default file name is only an offer: without the file the
        // placeholder is empty.
        content = readTextFile(path.c_str(), configured && !ignoreMissing);
      } catch (ProgramError& error) {
        // Only here is it known which configuration line named the file.
        const ConfigLine* line = sources != nullptr ? sources->lineOf(code, name) : nullptr;
        if (configured && line != nullptr) {
          error.addNote(namedByNote(*sources, *line, code, name, value));
        }
        throw;
      }
      const bool utf8 = !content.empty() && detectEncoding(content.c_str()) == EncodingUtf8;
      notes_.textFileRead(path.str(), content, utf8);
      if (content.empty()) {
        // A block without content still keeps what the template holds
        // between its markers, so its file is not missed.
        if (value.kind != KindBlock && (!quiet() || inUse.count(name) != 0))
          err_ << "varnok: warning: file " << path.c_str() << " not found\r\n";
      } else if (utf8) {
        if (!quiet()) out_ << "varnok: notice: file " << path.c_str() << " has utf8 encoding\r\n";
        content = utf8ToReferences(content.c_str());
      }
      value.text = content;
    }
  }
}
