/*
 * Turns the reply script's text into answer steps by request Tag and picks the steps for a
 * request. ParseFile opens the file, Parse skips blank lines and comments, and AddLine appends one
 * step to its Tag's list, so the script's order is kept. A lookup filters those steps through
 * ReplyStep::Matches and keeps the ones with the most conditions. Lookups return copies and leave
 * the script unchanged.
 */
#include "tools/gatewaysim/ReplyScript.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace vexa::gatewaysim {
namespace {

// Takes the text only when it is a number to its end and in range. errno is cleared first because
// strtol sets it on overflow but never resets it.
bool ReadInt(const std::string& text, long min, long max, long* out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

bool ReplyScript::AddLine(const std::string& line, std::string* error) {
    const std::size_t bar = line.find('|');
    // Without a bar, find gives npos and the whole line is Tag and options, leaving the answer
    // empty.
    std::istringstream words(line.substr(0, bar));
    std::string word;
    if (!(words >> word)) {
        *error = "no Tag";
        return false;
    }
    long tag = 0;
    if (!ReadInt(word, INT32_MIN, INT32_MAX, &tag)) {
        *error = "bad Tag '" + word + "'";
        return false;
    }
    ReplyStep step;
    while (words >> word) {
        long value = 0;
        if (word == "noanswer") {
            step.answer = false;
        } else if (word == "drop") {
            step.drop = true;
        } else if (word == "echo") {
            step.echo = true;
        } else if (word.rfind("delay=", 0) == 0 &&
                   ReadInt(word.substr(6), 0, kMaxDelayMs, &value)) {
            step.delayMs = static_cast<int>(value);
        } else if (word.rfind("acct=", 0) == 0 && word.size() > 5) {
            step.account = word.substr(5);
        } else if (word.rfind("user=", 0) == 0 && word.size() > 5) {
            step.user = word.substr(5);
        } else if (word.rfind("pass=", 0) == 0 && word.size() > 5) {
            step.password = word.substr(5);
        } else {
            *error = "unknown option '" + word + "'";
            // Bad values end up here too: delay=70000 is out of range and user= has no text, so
            // the branches above pass them by.
            return false;
        }
    }
    if (bar != std::string::npos) {
        // Later bars belong to the answer: 5 delay=20 | a|b gives Tag 5, 20 ms and the text a|b.
        const std::size_t text = line.find_first_not_of(" \t", bar + 1);
        if (text != std::string::npos) step.text = line.substr(text);
    }
    m_steps[static_cast<std::int32_t>(tag)].push_back(std::move(step));
    return true;
}

bool ReplyScript::Parse(std::istream& in, std::string* error) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the carriage return of a CRLF line, which would end up in the answer
        // text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string why;
        if (!AddLine(line, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

bool ReplyScript::ParseFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    return Parse(in, error);
}

std::optional<int> ReplyStep::Matches(const std::vector<std::string>& body) const {
    int conditions = 0;
    for (const auto& [wanted, field] : {std::pair{&user, 0}, std::pair{&password, 1}}) {
        if (!wanted->has_value()) continue;
        // A body too short to hold the field fails the condition instead of being read past its
        // end.
        if (body.size() <= static_cast<std::size_t>(field) || body[field] != **wanted) {
            return std::nullopt;
        }
        ++conditions;
    }
    return conditions;
}

std::vector<ReplyStep> ReplyScript::StepsFor(std::int32_t tag) const {
    // An empty body fails every user= and pass= condition, so only lines without them remain.
    std::vector<ReplyStep> steps = MatchingSteps(tag, {});
    if (steps.empty()) steps.push_back(ReplyStep{});
    return steps;
}

std::vector<ReplyStep> ReplyScript::MatchingSteps(std::int32_t tag,
                                                  const std::vector<std::string>& body) const {
    std::vector<ReplyStep> steps;
    auto it = m_steps.find(tag);
    if (it == m_steps.end()) return steps;
    // Starts below 0 so that a line without conditions can be taken. With counts 0, 1, 0, 1 the
    // second clears the first, the third is passed over, and the second and fourth remain.
    int best = -1;
    for (const ReplyStep& step : it->second) {
        const std::optional<int> conditions = step.Matches(body);
        if (!conditions || *conditions < best) continue;
        if (*conditions > best) steps.clear();
        best = *conditions;
        steps.push_back(step);
    }
    return steps;
}

std::set<std::string> ReplyScript::NamedUsers(std::int32_t tag) const {
    std::set<std::string> users;
    auto it = m_steps.find(tag);
    if (it == m_steps.end()) return users;
    for (const ReplyStep& step : it->second) {
        if (step.user) users.insert(*step.user);
    }
    return users;
}

}  // namespace vexa::gatewaysim
