#pragma once
#include <cstddef>
#include <string>

// A text from the server as the program shows it. The server may send anything: a megabyte,
// one line without a blank. Text widgets lay out a long run without a break opportunity in time
// that grows with the square of its length (each line searches the rest of the run for a break),
// so such a text would hold the GUI thread for minutes.
namespace dorvane::vexa::frontend {

// At most this many characters of a server text are shown.
inline constexpr std::size_t kMaxServerTextChars = 64 * 1024;
// A run longer than this without white space gets a break opportunity (a zero-width space)
// after every so many characters: nothing changes on screen, and long addresses stay whole.
inline constexpr std::size_t kMaxUnbrokenRun = 256;
// A paragraph (a line of the text) longer than this is broken at its next blank or break
// opportunity: a text widget lays a paragraph out whole, but only the paragraphs in view, so
// short paragraphs keep the first picture of a long text within a frame.
inline constexpr std::size_t kMaxParagraphChars = 4096;
inline constexpr wchar_t kZeroWidthSpace = 0x200B;
// The line added below a text that was cut.
inline constexpr int kTextServerTextCut = 9476;

// `text` cut to kMaxServerTextChars (then with a line saying it was cut), with a break
// opportunity in every run longer than kMaxUnbrokenRun and no paragraph much longer than
// kMaxParagraphChars.
std::wstring DisplayServerText(const std::wstring& text);

}  // namespace dorvane::vexa::frontend
