#pragma once
// The simulator's reply script: what it answers to each request Tag.
//
//   # a comment; blank lines are ignored
//   <tag> [option ...] | <answer text>
//
// The answer text is everything after the first '|' and the blanks that follow it (it may be
// empty). Options:
//   delay=<ms>   wait this long (0 to 60000) before this answer
//   noanswer     send no answer to this Tag
//   drop         close the connection after this answer (or, with noanswer, instead of one)
//   acct=<text>  the account number the login answer (Tag 0) carries in its head
//   echo         the answer text is followed by the request's first body text, so that a
//                caller can tell its own answer from another's
// A second line for the same Tag adds a second answer, sent after the first. A Tag without a
// line is answered once with an empty text.

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace vexa::gatewaysim {

struct ReplyStep {
    std::string text;
    int delayMs = 0;
    bool answer = true;  // false: nothing is sent for this step
    bool drop = false;
    bool echo = false;
    std::string account;  // empty: the simulator's default
};

class ReplyScript {
public:
    static constexpr int kMaxDelayMs = 60000;

    // Reads a whole script; false with `error` naming the line on the first bad one.
    bool Parse(std::istream& in, std::string* error);
    bool ParseFile(const std::string& path, std::string* error);
    // Adds the steps of one line (without the comment handling); false when it is malformed.
    bool AddLine(const std::string& line, std::string* error);

    // The steps for `tag`: the script's, or one empty answer.
    std::vector<ReplyStep> StepsFor(std::int32_t tag) const;
    bool HasTag(std::int32_t tag) const { return m_steps.count(tag) != 0; }

private:
    std::map<std::int32_t, std::vector<ReplyStep>> m_steps;
};

}  // namespace vexa::gatewaysim
