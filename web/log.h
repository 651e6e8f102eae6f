// holweb's log for the operator, on standard error (systemd's journal when it runs as a
// service): one line for each interview's start and end, each limit reached, each refusal and
// each fault, naming the session by its downloads' name. Never an answer, anything typed, or a
// token: the callers pass only names, numbers and holweb's own words.
#pragma once

#include <string_view>

namespace holventa::web {

// "holweb: " and the line, written whole in one write.
void Log(std::string_view line);

// "holweb: session ID: " and the line.
void LogSession(std::string_view id, std::string_view line);

}  // namespace holventa::web
