#!/usr/bin/env python3
"""Checks the differential expansion test itself.

Plants each known wrong shortcut in the fast expansion engine, one at a time,
rebuilds the unit tests, and counts how many of the random cases (the named
trap table left out) tell the shortcut apart from the literal reference. The
source files are restored at the end. A shortcut that no case catches means
the random cases must be biased towards it.

    python3 tests/support/plant_shortcuts.py BUILD_DIR [NUMBER ...]

BUILD_DIR is a configured build tree with the unit tests (for example
build/release); NUMBERs pick shortcuts. The patterns follow the code as it
stands: when the code changes, a pattern that no longer matches stops the
script, and the pattern must follow the code."""
import os
import re
import subprocess
import sys

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
build = sys.argv[1]
picked = sys.argv[2:]
E='src/template/expansion.cpp'; T='src/template/token_page.cpp'
plants = {
 '1 dollar form only where the run equals the name': (E, "token->run().substr(0, name.size()) == name", "token->run() == name"),
 '2 replace until none is left': (E, """  for (Token* token : tokens) {
    page_->replaceDollarForm(token, plan.name->size(), plan.preparedReplacement);
  }""", """  for (Token* token : tokens) {
    page_->replaceDollarForm(token, plan.name->size(), plan.preparedReplacement);
  }
  for (int again = 0; again < 20; ++again) {
    std::vector<Token*> more = currentPrefixTokens(plan.dollarId);
    if (more.empty()) break;
    checkSize(static_cast<int64_t>(page_->byteCount()) + static_cast<int64_t>(more.size()) * growth);
    for (Token* token : more) page_->replaceDollarForm(token, plan.name->size(), plan.preparedReplacement);
  }"""),
 '3 index each $ once, never update runs': (T, """  if (t->dollar || t == &tail_ || !isNameCharacter(t->data[0])) return;""", """  return;"""),
 '4 re-check marker context only for new tokens': (T, """  collectNearJoin(before->next, refile);
  collectNearJoin(after, refile);""", ""),
 '5 decide the active entries at the start of a pass': (E, """      entry = live_->next(passes.back());
      if (entry == EntrySet::kNone) {""", """      if (passes.back() == 0) {
        auto& f = frozen_[passes.size()];
        f.clear();
        for (std::size_t e = live_->next(0); e != EntrySet::kNone; e = live_->next(e + 1)) f.push_back(e);
      }
      entry = EntrySet::kNone;
      for (std::size_t e : frozen_[passes.size()]) if (e >= passes.back() && hasWork(plans_[e])) { entry = e; break; }
      if (entry == EntrySet::kNone) {"""),
 '6 shorten line feeds once, at the very end': (E, """        page_->finishLineFeeds();
        page_->releaseFreedTokens();
        passes.pop_back();""", """        if (passes.size() == 1) page_->finishLineFeeds();
        page_->releaseFreedTokens();
        passes.pop_back();"""),
 '7 look for three line feeds only inside inserted text': (T, """  noteLineFeeds(before->next, false);
  noteLineFeeds(after, false);""", ""),
 '8 search the end marker after the begin marker': (E, """  Token* end = *plan.end->tokens.begin();""", """  auto later = plan.end->tokens.upper_bound(begin->label);
  if (later == plan.end->tokens.end()) return false;
  Token* end = *later;"""),
 '9 fill every marker of the kept block': (E, """  if (marker != nullptr) page_->replaceMarker(marker, plan.preparedText);""", """  if (marker != nullptr) {
    std::vector<Token*> all;
    for (auto it = inside; it != plan.marker->tokens.end() && (*it)->label < end->label; ++it) all.push_back(*it);
    for (Token* m : all) page_->replaceMarker(m, plan.preparedText);
  }"""),
 '10 take the page\'s first marker, not the block\'s': (E, """  auto inside = plan.marker->tokens.upper_bound(begin->label);""", """  auto inside = plan.marker->tokens.begin();"""),
 '11 keep the whole value in replaceAll': (E, """    if (value.origin == OriginConfigured) plan.replacement = value.text.c_str();""", """    if (value.origin == OriginConfigured) plan.replacement = value.text;"""),
 '12 filter the block without losing its final line feed': (E, """    dropListedOptions(blockText, optionList_->text);""", """    const bool ended = !blockText.empty() && blockText.back() == '\\n';
    dropListedOptions(blockText, optionList_->text);
    if (ended) blockText += '\\n';"""),
}
extra = {'5 decide the active entries at the start of a pass': (E, "  uint32_t stamp_ = 0;\n", "  uint32_t stamp_ = 0;\n  std::map<std::size_t, std::vector<std::size_t>> frozen_;\n")}
originals = {f: open(f).read() for f in (E, T)}
results = []
try:
    for name, (f, old, new) in plants.items():
        if picked and name.split()[0] not in picked: continue
        for g in (E, T): open(g, 'w').write(originals[g])
        s = originals[f]
        assert old in s, name
        open(f, 'w').write(s.replace(old, new))
        if name in extra:
            g, o, n = extra[name]; s2 = open(g).read(); assert o in s2; open(g, 'w').write(s2.replace(o, n).replace('#include <set>', '#include <map>\n#include <set>'))
        b = subprocess.run(['cmake', '--build', build, '-j2', '--target', 'varnok_tests'], capture_output=True, text=True)
        if b.returncode != 0:
            results.append((name, 'BUILD FAILED: ' + b.stdout[-800:])); print(results[-1], flush=True); continue
        r = subprocess.run(['timeout', '300', os.path.join(build, 'tests', 'varnok_tests'), '--gtest_filter=ExpansionDifferential.*'], capture_output=True, text=True)
        m = re.search(r'Which is: (\d+)', r.stdout)
        caught = m.group(1) if m else ('0' if r.returncode == 0 else 'crash/timeout rc=%d' % r.returncode)
        results.append((name, caught)); print(name, '->', caught, 'of 200000', flush=True)
finally:
    for g in (E, T): open(g, 'w').write(originals[g])
    subprocess.run(['cmake', '--build', build, '-j2', '--target', 'varnok_tests'], capture_output=True)
