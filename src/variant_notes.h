// What the steps of a variant tell about the inputs they read and the files
// they write, for the findings that a run reports (run/findings.h). The
// pipeline hands one VariantNotes to every step; the default one forgets
// everything, so a run without findings pays nothing for them.
//
// Like generator.h it belongs to no subsystem: every step reports to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables.h"

class VariantNotes {
 public:
  virtual ~VariantNotes() = default;

  // A variant begins: what was noted of the one before is dropped.
  virtual void variantBegins() {}

  // The variant's pages go into the directory `outputDir`.
  virtual void outputDirectory(const char* outputDir) { (void)outputDir; }

  // A line of the configuration `configPath` could not be read as a
  // configuration line: its error is on its way to the driver, which prints
  // it and ends the run, so nothing of the variant is reported after it.
  virtual void configurationFailed(const char* configPath) { (void)configPath; }

  // A "+" line of language `code` set `name`, its first value, at `line`.
  virtual void setLine(const std::string& code, const std::string& name, int32_t line) {
    (void)code, (void)name, (void)line;
  }
  // A "-" line of language `code` switched `name` off.
  virtual void switchedOff(const std::string& code, const std::string& name) {
    (void)code, (void)name;
  }
  // A text file was read for a placeholder; `content` as it was read, before
  // any conversion.
  virtual void textFileRead(const std::string& path, const std::string& content) {
    (void)path, (void)content;
  }
  // A page was written, or judged: what reading it back gave before, and its
  // new content.
  virtual void pageJudged(const std::string& path, const std::string& old,
                          const std::string& content) {
    (void)path, (void)old, (void)content;
  }

  // Under -utf8: the page of language `code` was written, or judged, and
  // declares no charset (text/charset_declaration.h), so that a server's
  // default decides how it is read.
  virtual void pageDeclaresNoCharset(const std::string& code) { (void)code; }

  // The variant's pages are written: report what it would lose or garble.
  virtual void variantEnded(const char* configPath, const char* templatePath,
                            const LanguageTables& tables, const TemplateTexts& templates) {
    (void)configPath, (void)templatePath, (void)tables, (void)templates;
  }

  // The rule search of stylesheet completion took the required block
  // `block` (its index among the patch's blocks) as present: an occurrence of
  // its selector at `position` of `stylesheet`, the stylesheet as it was read,
  // is followed by a "{" before the next "}".
  virtual void ruleFound(std::size_t block, const std::string& stylesheet, std::size_t position) {
    (void)block, (void)stylesheet, (void)position;
  }

  // A stylesheet was completed from `patch`, whose required `blocks` were
  // appended where `appended` is set.
  virtual void stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                                   const std::string& patch, const std::vector<std::string>& blocks,
                                   const std::vector<bool>& appended) {
    (void)patchPath, (void)stylesheetPath, (void)patch, (void)blocks, (void)appended;
  }
};
