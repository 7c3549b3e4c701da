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
//   user=<text>  the line answers only requests whose first body text (the user id of every
//                login, password and user request) is this text
//   pass=<text>  the line answers only requests whose second body text (the password of a
//                login, the passcode of a passcode check) is this text
// A second line for the same Tag adds a second answer, sent after the first. Of the lines of a
// Tag, those that name the most of user= and pass= and match the request answer it; when none
// matches, the Tag is answered as if it had no line. A Tag without a line is answered by the
// order book when the simulator has one and answers that Tag, else once with an empty text.

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexa::gatewaysim {

struct ReplyStep {
    std::string text;
    int delayMs = 0;
    bool answer = true;  // false: nothing is sent for this step
    bool drop = false;
    bool echo = false;
    std::string account;                  // empty: the simulator's default
    std::optional<std::string> user;      // the request's body field 0 must be this
    std::optional<std::string> password;  // the request's body field 1 must be this

    // The number of conditions, when the request's body texts meet them all.
    std::optional<int> Matches(const std::vector<std::string>& body) const;
};

class ReplyScript {
public:
    static constexpr int kMaxDelayMs = 60000;

    // Reads a whole script; false with `error` naming the line on the first bad one.
    bool Parse(std::istream& in, std::string* error);
    bool ParseFile(const std::string& path, std::string* error);
    // Adds the steps of one line (without the comment handling); false when it is malformed.
    bool AddLine(const std::string& line, std::string* error);

    // The steps for `tag`: the script's lines without conditions, or one empty answer.
    std::vector<ReplyStep> StepsFor(std::int32_t tag) const;
    // The steps for a request with `tag` and these body texts: the matching lines that name the
    // most conditions; none when no line of the Tag matches.
    std::vector<ReplyStep> MatchingSteps(std::int32_t tag,
                                         const std::vector<std::string>& body) const;
    bool HasTag(std::int32_t tag) const { return m_steps.count(tag) != 0; }
    // The users that lines of `tag` name with user=.
    std::set<std::string> NamedUsers(std::int32_t tag) const;

private:
    std::map<std::int32_t, std::vector<ReplyStep>> m_steps;
};

}  // namespace vexa::gatewaysim
