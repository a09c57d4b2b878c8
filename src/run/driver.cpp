#include "run/driver.h"

#include <exception>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "program_error.h"
#include "run/changes_list.h"
#include "run/checking_output.h"
#include "run/console_streams.h"
#include "run/findings.h"
#include "run/pruning.h"
#include "text/kept_texts.h"
#include "text/messages.h"
#include "text/string_utils.h"
#include "text/writing_output.h"

namespace {

struct RunMode {
  bool check = false;   // judge every output file, write nothing (-check, -diff)
  bool diff = false;    // and show what would change (-diff)
  bool quiet = false;   // only the lines that tell of a change or a problem (-quiet)
  bool warn = false;    // a normal run prints the findings too (-warn)
  bool strict = false;  // nothing is written where the run has findings (-strict)
};

struct Settings {
  std::string configList = "fulek.cfg;m.cfg;app.cfg;vak.cfg";
  std::string templateList = "fulek.htp;m.htp;app.htp;vak.htp";
  std::string outputDir = "www";
  std::string patchList = "orbisk.csp;orbiskhand.csp;app.csp;vak.csp";
  bool ignoreMissing = false;
  // -prune: the old pages of dropped languages are removed at the end.
  bool prune = false;
  // -changes FILE: the list of what the run wrote and removed, where one
  // was asked for.
  bool listChanges = false;
  std::string changesFile;
  bool utf8 = false;  // UTF-8 pages and stylesheets from inputs in any encoding (-utf8)
  RunMode mode;
};

enum class Request { Run, ShowHelp, ShowVersion };

const char kUsage[] =
    "Hasznalat: varnok [-cfg LISTA] [-htp LISTA] [-output KONYVTAR] [-csp LISTA] "
    "[-ignorefultxt] [-check | -diff] [-warn | -strict] [-quiet] [-utf8] [-prune] [-changes "
    "FAJL]\r\n"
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
    "  -warn             a rendes futas is kiirja a -check figyelmezteteseit\r\n"
    "  -strict           ha volna figyelmeztetes, semmit sem ir (kilepesi kod 3)\r\n"
    "  -quiet            csak a valtozasok, figyelmeztetesek, hibak es egy osszegzo sor\r\n"
    "  -utf8             UTF-8 lapok es stiluslapok; a bemenet UTF-8 vagy 8 bites\r\n"
    "  -prune            torli az elhagyott nyelvek regi lapjait\r\n"
    "  -changes FAJL     a valtozott es torolt fajlok listaja a FAJL-ba\r\n"
    "  -help, -h, -?, /? ez a sugo\r\n"
    "  -version          a program valtozata\r\n";

// Where the help points to the guide and the man page: the package installs
// them as its documentation and its man page; the Windows zip has them as
// HTML beside the program.
const char kInstalledDocs[] =
    "Reszletek: a felhasznaloi kezikonyv, docs/user-guide.md (telepitve:\r\n"
    "share/doc/varnok/docs/user-guide.md), es a man oldal: man varnok\r\n";
const char kDocsBesideProgram[] =
    "Reszletek: a felhasznaloi kezikonyv, docs\\user-guide.html, es a man oldal, "
    "docs\\varnok.1.html, a varnok.exe mellett\r\n";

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
    } else if (name == "changes" && hasValue) {
      settings.changesFile = argv[++i];
      settings.listChanges = true;
    } else if (name == "ignorefultxt") {
      settings.ignoreMissing = true;
    } else if (name == "check") {
      settings.mode.check = true;
    } else if (name == "diff") {
      settings.mode.check = settings.mode.diff = true;
    } else if (name == "quiet") {
      settings.mode.quiet = true;
    } else if (name == "utf8") {
      settings.utf8 = true;
    } else if (name == "prune") {
      settings.prune = true;
    } else if (name == "warn") {
      settings.mode.warn = true;
    } else if (name == "strict") {
      settings.mode.strict = settings.mode.warn = true;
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

// The variants of a run: the configuration, template and patch lists split at
// ";", item k of each making variant k.
struct Variants {
  TextList configs, templates, patches;
};

// Splits the lists and checks that they pair up. Raises
// "parameter megadasi hiba" when a list, the output directory or the list of
// -changes is empty or the counts differ.
Variants checkedVariants(const Settings& settings) {
  Variants variants;
  splitString(variants.configs, settings.configList, ";", true);
  splitString(variants.templates, settings.templateList, ";", true);
  splitString(variants.patches, settings.patchList, ";", true);
  const std::size_t count = variants.configs.size();
  if (settings.configList.empty() || settings.templateList.empty() || settings.outputDir.empty() ||
      (settings.listChanges && settings.changesFile.empty()) ||
      variants.templates.size() != count || variants.patches.size() != count) {
    throw ProgramError("parameter megadasi hiba");
  }
  return variants;
}

// Makes the pages of every variant and completes its stylesheet, in list
// order.
void runEveryVariant(const Generator& generator, const Settings& settings,
                     const Variants& variants) {
  const char* outputDir = settings.outputDir.c_str();
  const std::size_t count = variants.configs.size();
  // Each variant's templates are read ahead while the variant before it is
  // made; the first variant needs its own at once.
  const auto readAhead = [&](std::size_t k) {
    if (k < count) {
      generator.readVariantAhead(variants.configs[k].c_str(), variants.templates[k].c_str(),
                                 static_cast<int64_t>(k));
    }
  };
  for (std::size_t k = 0; k < count; ++k) {
    readAhead(k + 1);
    generator.generateVariant(variants.configs[k].c_str(), variants.templates[k].c_str(), outputDir,
                              settings.ignoreMissing);
    // The stylesheet lies directly in the output directory, whatever directory
    // the patch comes from.
    const char* patch = variants.patches[k].c_str();
    PathBuffer stylesheet;
    copyIntoPathBuffer(stylesheet, outputDir);
    platform::pathAppend(stylesheet, platform::pathFindFileName(patch));
    platform::pathRenameExtension(stylesheet, ".css");
    generator.completeStylesheet(patch, stylesheet.c_str());
  }
}

// The output a pass of `mode` works through: a checking one under -check and
// -diff, a writing one otherwise.
std::unique_ptr<OutputFiles> outputFor(const RunMode& mode, std::ostream& out) {
  if (mode.check) return std::make_unique<CheckingOutput>(out, mode.diff, mode.quiet);
  return std::make_unique<WritingOutput>(out, mode.quiet);
}

// One pass over every variant through `output`, printing on `out` and `err`,
// with the findings when -check or -warn asks for them, and under -prune the
// removal of the stale pages after the last variant. Returns the number of
// counted findings printed.
int32_t runPass(const Settings& settings, const Variants& variants, OutputFiles& output,
                std::ostream& out, std::ostream& err) {
  const RunMode& mode = settings.mode;
  std::unique_ptr<FindingsReport> findings;
  // Without the findings, -prune still needs the stale pages; a run without
  // either notes nothing.
  std::unique_ptr<StalePageNotes> stalePages;
  VariantNotes* notes = nullptr;
  if (mode.check || mode.warn) {
    findings = std::make_unique<FindingsReport>(err, settings.utf8, settings.prune);
    notes = findings.get();
  } else if (settings.prune) {
    stalePages = std::make_unique<StalePageNotes>();
    notes = stalePages.get();
  }
  const Generator generator(out, err, &output, notes, mode.quiet, settings.utf8);
  runEveryVariant(generator, settings, variants);
  if (settings.prune) {
    prunePages(findings ? findings->stalePages() : stalePages->search(), findings.get(), output);
  }
  return findings ? findings->counted() : 0;
}

// Under -changes: the list, made ready once the output directory is locked
// and before anything is written (ChangesList); none without the flag.
std::unique_ptr<ChangesList> changesListFor(const Settings& settings, MarkedConsole& console) {
  if (!settings.listChanges) return nullptr;
  const Messages messages(console.out(), console.err(), settings.mode.quiet);
  return std::make_unique<ChangesList>(settings.changesFile, settings.outputDir, messages);
}

// Ends a complete run through `output`: adds what it changed to the list of
// -changes (`changes`, where there is one) and returns the exit status: 0,
// under check 2 when some output file would change or be removed. A quiet
// run that changed nothing and had nothing to say says nothing, so that a
// scheduled run mails only when something happened; otherwise it ends with
// the summary.
int finishRun(const Settings& settings, const OutputFiles& output, ChangesList* changes,
              MarkedConsole& console) {
  if (changes != nullptr) changes->write(output.changedPaths());
  const OutputCounts& counts = output.counts();
  const bool check = settings.mode.check;
  const bool changed = counts.changed > 0 || counts.removed > 0;
  if (settings.mode.quiet && (changed || console.printed())) {
    console.out() << summaryLine(counts, check);
  }
  return check && changed ? 2 : 0;
}

// Under -strict the whole run is judged first as -check judges it, printing
// nothing. With counted findings it prints what -check would have printed and
// their count, and returns 3, having written nothing; an error while judging
// prints what came before it and ends the run. Without them the run goes on as
// it was asked for, under the lock the judging took; only its pass adds to the
// list of -changes.
int runStrictly(const Settings& settings, const Variants& variants, MarkedConsole& console) {
  Settings judging = settings;
  judging.mode.check = true;
  ConsoleRecording recording;
  const std::unique_ptr<OutputFiles> judge = outputFor(judging.mode, recording.out());
  judge->useKeptTexts(std::make_shared<KeptTexts>());
  judge->keptTexts()->startReadingAhead();
  judge->lockOutputDirectory(settings.outputDir.c_str(), console.err());
  const std::unique_ptr<ChangesList> changes = changesListFor(settings, console);
  int32_t findings = 0;
  try {
    findings = runPass(judging, variants, *judge, recording.out(), recording.err());
  } catch (...) {
    recording.replay(console.out(), console.err());
    throw;
  }
  if (findings > 0) {
    recording.replay(console.out(), console.err());
    Messages(console.out(), console.err(), settings.mode.quiet)
        .say(MessageKind::Error, std::to_string(findings) + " figyelmeztetes, semmi sem irodott");
    return 3;
  }
  const std::unique_ptr<OutputFiles> output = outputFor(settings.mode, console.out());
  output->useKeptTexts(judge->sharedKeptTexts());
  runPass(settings, variants, *output, console.out(), console.err());
  return finishRun(settings, *output, changes.get(), console);
}

// The settings of a run under -utf8, whose every path is UTF-8: the paths
// of the command line converted (platform::commandLinePathAsUtf8). Without
// -utf8 the settings as they are.
Settings withPathsOfTheRun(Settings settings) {
  if (!settings.utf8) return settings;
  for (std::string* path : {&settings.configList, &settings.templateList, &settings.outputDir,
                            &settings.patchList, &settings.changesFile}) {
    *path = platform::commandLinePathAsUtf8(*path);
  }
  return settings;
}

// Runs every variant and returns the exit status of a complete run (finishRun,
// runStrictly).
int runVariants(const Settings& given, std::ostream& out, std::ostream& err) {
  // The platform opens each path as the encoding of the run's paths says.
  const platform::Utf8PathsScope paths(given.utf8);
  const Settings settings = withPathsOfTheRun(given);
  const Variants variants = checkedVariants(settings);
  MarkedConsole console(out, err);
  if (settings.mode.strict) return runStrictly(settings, variants, console);
  const std::unique_ptr<OutputFiles> output = outputFor(settings.mode, console.out());
  output->useKeptTexts(std::make_shared<KeptTexts>());
  output->keptTexts()->startReadingAhead();
  output->lockOutputDirectory(settings.outputDir.c_str(), console.err());
  const std::unique_ptr<ChangesList> changes = changesListFor(settings, console);
  runPass(settings, variants, *output, console.out(), console.err());
  return finishRun(settings, *output, changes.get(), console);
}

}  // namespace

std::string summaryLine(const OutputCounts& counts, bool check) {
  std::string line = std::to_string(counts.files) + " fajl: " + std::to_string(counts.changed) +
                     (check ? " valtozna, " : " irva, ") + std::to_string(counts.kept) + " maradt";
  if (counts.removed > 0) {
    line += ", " + std::to_string(counts.removed) + (check ? " torolne" : " torolve");
  }
  return line + "\r\n";
}

int runVarnok(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  Settings settings;
  try {
    switch (readArguments(argc, argv, settings, err)) {
      case Request::ShowHelp:
        out << kUsage
            << (platform::documentationBesideProgram() ? kDocsBesideProgram : kInstalledDocs);
        return 0;
      case Request::ShowVersion:
        out << "varnok " VARNOK_VERSION "\r\n";
        return 0;
      case Request::Run:
        return runVariants(settings, out, err);
    }
  } catch (const ProgramError& error) {
    Messages(out, err, settings.mode.quiet).error(error.what(), error.notes());
  } catch (const std::exception& error) {
    Messages(out, err, settings.mode.quiet).error(error.what());
  }
  return 1;
}
