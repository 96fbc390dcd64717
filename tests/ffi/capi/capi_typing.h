// Typing through the public interface in tests: reading keys from the
// engine's codec, steps written as typed text or named keys, and the
// commits and flags an operation sequence produced.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "capi_session.h"
#include "capi_support.h"
#include "ferrolune.h"

namespace ferrolune::capi {

// The reading key of one Bopomofo syllable, from the engine's own codec.
inline std::string qstring_of(const std::string& reading) {
  const std::string request = R"({"operation":"encode","reading":")" + reading + R"("})";
  ferrolune_result* result = nullptr;
  if (ferrolune_reading_codec(request.data(), request.size(), &result) != FERROLUNE_OK) {
    throw std::runtime_error("cannot encode " + reading + ": " + last_error_text());
  }
  const std::string answer = result_text(result);
  ferrolune_result_free(&result);
  return unquote(member(answer, "qstring"));
}

inline std::string reading_of(const std::string& qstring) {
  if (qstring.empty()) return "";
  std::string escaped;
  for (const char c : qstring) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  const std::string request = R"({"operation":"decode","qstring":")" + escaped + R"("})";
  ferrolune_result* result = nullptr;
  if (ferrolune_reading_codec(request.data(), request.size(), &result) != FERROLUNE_OK) return "<bad key>";
  const std::string answer = result_text(result);
  ferrolune_result_free(&result);
  return unquote(member(answer, "reading"));
}

// One step of a case: "t:keys" types each character, "k:name" presses a
// named key, anything else is an operation document.
inline std::vector<std::string> expand(const std::string& step) {
  if (step.rfind("k:", 0) == 0) return {R"({"type":"key","key":")" + step.substr(2) + R"("})"};
  if (step.rfind("t:", 0) != 0) return {step};
  std::vector<std::string> operations;
  const std::string keys = step.substr(2);
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(keys[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    std::string text = keys.substr(i, length);
    if (text == "\"" || text == "\\") text = "\\" + text;
    operations.push_back(R"({"type":"character","text":")" + text + R"("})");
    i += length;
  }
  return operations;
}

// The flags of an answer that differ from a plain handled key.
inline std::string flags(const std::string& answer) {
  std::string out;
  const auto add = [&](const char* word) { out += out.empty() ? word : std::string(" ") + word; };
  if (member(answer, "handled") == "false") add("pass");
  if (member(answer, "beep") == "true") add("beep");
  if (member(answer, "delete_backward") == "true") add("delete");
  if (member(answer, "send_return") == "true") add("return");
  if (member(answer, "discard_composition") == "true") add("discard");
  return out;
}

struct Outcome {
  std::string commits;  // the commits of all steps, "|" between operations that committed
  std::string flags;    // of the last operation
  std::string view;     // of the final snapshot
};

inline Outcome run(Session& session, const std::vector<std::string>& steps,
                   std::string (*view)(const std::string&)) {
  Outcome outcome;
  std::string last;
  for (const std::string& step : steps) {
    for (const std::string& operation : expand(step)) {
      last = session.input(operation);
      if (last.rfind("status ", 0) == 0) {
        outcome.commits += "<" + last + ">";
        continue;
      }
      const std::string commit = unquote(member(last, "commit"));
      if (!commit.empty()) outcome.commits += (outcome.commits.empty() ? "" : "|") + commit;
    }
  }
  outcome.flags = flags(last);
  outcome.view = view(session.snapshot());
  return outcome;
}

}  // namespace ferrolune::capi
