#include "run/driver.h"

#include <exception>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "program_error.h"
#include "run/check_mode.h"
#include "run/findings.h"
#include "text/string_utils.h"
#include "text/writing_output.h"

namespace {

struct RunMode {
  bool check = false;  // judge every output file, write nothing (-check, -diff)
  bool diff = false;   // and show what would change (-diff)
  bool quiet = false;  // only the lines that tell of a change or a problem (-quiet)
};

struct Settings {
  std::string configList = "fulek.cfg;m.cfg;app.cfg;vak.cfg";
  std::string templateList = "fulek.htp;m.htp;app.htp;vak.htp";
  std::string outputDir = "www";
  std::string patchList = "orbisk.csp;orbiskhand.csp;app.csp;vak.csp";
  bool ignoreMissing = false;
  RunMode mode;
};

enum class Request { Run, ShowHelp, ShowVersion };

const char kUsage[] =
    "Hasznalat: varnok [-cfg LISTA] [-htp LISTA] [-output KONYVTAR] [-csp LISTA] "
    "[-ignorefultxt] [-check | -diff] [-quiet]\r\n"
    "  -cfg LISTA        lapkonfiguraciok ';'-vel elvalasztva"
    " (alapertek: fulek.cfg;m.cfg;app.cfg;vak.cfg)\r\n"
    "  -htp LISTA        HTML sablonok ';'-vel elvalasztva"
    " (alapertek: fulek.htp;m.htp;app.htp;vak.htp)\r\n"
    "  -output KONYVTAR  a lapok es stiluslapok konyvtara (alapertek: www)\r\n"
    "  -csp LISTA        stiluslap-foltok ';'-vel elvalasztva"
    " (alapertek: orbisk.csp;orbiskhand.csp;app.csp;vak.csp)\r\n"
    "  -ignorefultxt     hianyzo sablon es szovegfajl nem hiba (alapertek: ki)\r\n"
    "  -check            nem ir semmit, csak jelzi, mi valtozna (kilepesi kod 2, ha valami)\r\n"
    "  -diff             mint -check, es megmutatja a valtozasokat (diff -u)\r\n"
    "  -quiet            csak a valtozasok, figyelmeztetesek, hibak es egy osszegzo sor\r\n"
    "  -help, -h, -?     ez a sugo\r\n"
    "  -version          a program valtozata\r\n"
    "Reszletek: a felhasznaloi kezikonyv, docs/user-guide.md (telepitve:\r\n"
    "share/doc/varnok/docs/user-guide.md), es a man oldal: man varnok\r\n";

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    text += argv[i];
    if (i != argc - 1) text += ' ';
  }
  return text;
}

// Shows the whole command line ahead of an argument error, so the user sees
// what the shell passed, and points to the usage after it.
[[noreturn]] void raiseArgumentError(std::ostream& err, const std::string& commandLine,
                                     const std::string& message) {
  err << commandLine << std::endl << std::endl;
  throw ProgramError(message, "see varnok -help");
}

// "/?" and "/help", in any case: how help is asked for on Windows, taken on
// every platform. Any other argument that begins with "/" stays no flag.
bool isSlashHelp(std::string argument) {
  toLowerCase(argument);
  return argument == "/?" || argument == "/help";
}

// Reads the flags into `settings`. Stops at help or version, leaving the rest
// of the command line unexamined.
Request readArguments(int argc, const char* const* argv, Settings& settings, std::ostream& err) {
  const std::string commandLine = commandLineText(argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (!argument.empty() && argument[0] == '[') continue;
    if (isSlashHelp(argument)) return Request::ShowHelp;
    if (argument.find_first_not_of('-') == 0) {
      raiseArgumentError(err, commandLine, "rossz parameter: " + argument);
    }
    std::string name = argument;
    trimLeft(name, "-");
    toLowerCase(name);
    bool hasValue = i + 1 < argc;
    if (name == "cfg" && hasValue) {
      settings.configList = argv[++i];
    } else if (name == "htp" && hasValue) {
      settings.templateList = argv[++i];
    } else if (name == "output" && hasValue) {
      settings.outputDir = argv[++i];
    } else if (name == "csp" && hasValue) {
      settings.patchList = argv[++i];
    } else if (name == "ignorefultxt") {
      settings.ignoreMissing = true;
    } else if (name == "check") {
      settings.mode.check = true;
    } else if (name == "diff") {
      settings.mode.check = settings.mode.diff = true;
    } else if (name == "quiet") {
      settings.mode.quiet = true;
    } else if (name == "help" || name == "h" || name == "?") {
      return Request::ShowHelp;
    } else if (name == "version") {
      return Request::ShowVersion;
    } else {
      raiseArgumentError(err, commandLine, "rossz flag: " + name);
    }
  }
  return Request::Run;
}

// Runs every variant and returns the exit status of a complete run: 0, or
// under check 2 when some output file would change.
int runVariants(const Settings& settings, std::ostream& out, std::ostream& err) {
  TextList configs, templates, patches;
  splitString(configs, settings.configList, ";", true);
  splitString(templates, settings.templateList, ";", true);
  splitString(patches, settings.patchList, ";", true);
  if (settings.configList.empty() || settings.templateList.empty() || settings.outputDir.empty() ||
      templates.size() != configs.size() || patches.size() != configs.size()) {
    throw std::logic_error("parameter megadasi hiba");
  }

  const RunMode& mode = settings.mode;
  std::unique_ptr<OutputFiles> output;
  if (mode.check) {
    output = std::make_unique<CheckingOutput>(out, mode.diff, mode.quiet);
  } else {
    output = std::make_unique<WritingOutput>(out, mode.quiet);
  }
  std::unique_ptr<VariantNotes> findings;
  if (mode.check) findings = std::make_unique<FindingsReport>(err, *output);
  const Generator generator(out, err, output.get(), findings.get(), mode.quiet);
  const char* outputDir = settings.outputDir.c_str();
  for (std::size_t k = 0; k < configs.size(); ++k) {
    generator.generateVariant(configs[k].c_str(), templates[k].c_str(), outputDir,
                              settings.ignoreMissing);
    // The stylesheet lies directly in the output directory, whatever directory
    // the patch comes from.
    PathBuffer stylesheet;
    copyIntoPathBuffer(stylesheet, outputDir);
    platform::pathAppend(stylesheet, platform::pathFindFileName(patches[k].c_str()));
    platform::pathRenameExtension(stylesheet, ".css");
    generator.completeStylesheet(patches[k].c_str(), stylesheet.c_str());
  }
  const OutputCounts& counts = output->counts();
  if (settings.mode.quiet) {
    out << counts.files << " fajl: " << counts.changed
        << (settings.mode.check ? " valtozna, " : " irva, ") << counts.kept << " maradt\r\n";
  }
  return settings.mode.check && counts.changed > 0 ? 2 : 0;
}

}  // namespace

int runVarnok(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  try {
    Settings settings;
    switch (readArguments(argc, argv, settings, err)) {
      case Request::ShowHelp:
        out << kUsage;
        return 0;
      case Request::ShowVersion:
        out << "varnok " VARNOK_VERSION "\r\n";
        return 0;
      case Request::Run:
        return runVariants(settings, out, err);
    }
  } catch (const ProgramError& error) {
    err << "varnok: " << error.what() << "\r\n";
    for (const std::string& note : error.notes()) err << "varnok: note: " << note << "\r\n";
  } catch (const std::exception& error) {
    err << "varnok: " << error.what() << "\r\n";
  }
  return 1;
}
