/*
 * Builds each message as one finished string and writes it to one of two streams. kindOfLine maps
 * a kind to its prefix, stream and quiet rule; the overload with notes and error both reach the
 * stream through the two-argument say.
 */
#include "text/messages.h"

#include <ostream>

namespace {

// How a kind of line is printed.
struct KindOfLine {
  const char* prefix;
  bool onOutput;  // on out; otherwise on err
  bool quietLeavesOut;
};

KindOfLine kindOfLine(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return {"varnok: ", false, false};
    case MessageKind::Note:
      return {"varnok: note: ", false, false};
    case MessageKind::Warning:
      return {"varnok: warning: ", false, false};
    case MessageKind::MinorWarning:
      return {"varnok: warning: ", false, true};
    case MessageKind::Notice:
      return {"varnok: notice: ", true, true};
    case MessageKind::WaitNotice:
      return {"varnok: notice: ", false, true};
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return {"varnok: ", false, false};
}

}  // namespace

void Messages::say(MessageKind kind, const std::string& text) const {
  const KindOfLine line = kindOfLine(kind);
  if (quiet_ && line.quietLeavesOut) return;
  std::string bytes = line.prefix;
  bytes.reserve(bytes.size() + text.size() + 2);
  bytes += text;
  bytes += "\r\n";
  (line.onOutput ? out_ : err_) << bytes;
}

void Messages::say(MessageKind kind, const std::string& text,
                   const std::vector<std::string>& notes) const {
  // Needed besides the check in the inner say: a Note prints even under quiet, so a silenced
  // MinorWarning would otherwise leave its notes behind.
  if (quiet_ && kindOfLine(kind).quietLeavesOut) return;
  say(kind, text);
  for (const std::string& note : notes) say(MessageKind::Note, note);
}

void Messages::error(const std::string& message, const std::vector<std::string>& notes) const {
  say(MessageKind::Error, message, notes);
}
