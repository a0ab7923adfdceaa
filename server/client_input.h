#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

// Reading the client's requests from the server's input stream.
//
// All readers take bytes straight from the stream's buffer and mark the
// stream with eofbit once it has nothing more to give (end of input or a read
// error); after that every reader returns at once.

// Longest command line taken as a command; longer lines name no command.
inline constexpr std::size_t kCommandLineLimit = 18;
// Longest option or state line.
inline constexpr std::size_t kRequestLineLimit = 98;

// True once the input has reached its end or broken.
bool inputEnded(const std::istream& in);

// The next byte of the input, skipping every carriage return; EOF at the end.
int readInputChar(std::istream& in);

enum class LineLength { Fits, TooLong };

// Reads one line up to its newline, which is consumed and not stored.
// Carriage returns are kept. A line longer than `limit` is read to its end,
// `line` gets its first `limit` characters and the result is TooLong, so the
// rest of an over-long line is never taken for the next request. At the end
// of the input the line holds what was read (possibly nothing). Allocates
// only when `line` has room for fewer than `limit` characters; a caller that
// must not lose a line to a failure of memory reserves the room first.
LineLength readLine(std::istream& in, std::size_t limit, std::string& line);

// The same with every carriage return dropped before it is stored or counted.
LineLength readLineWithoutCarriageReturns(std::istream& in, std::size_t limit, std::string& line);

// Appends the block that follows a command line to `text`: every character up
// to the newline before the terminating "." line, then one newline. Carriage
// returns are dropped everywhere. The "." line is only recognised after a
// newline read here, so a "." directly after the command line is the block's
// first line. False when the input ended first; what was read is then of no
// use to the caller. When memory runs out while the text is kept, the block
// is still read to its end, and std::bad_alloc is thrown after it.
bool readBlock(std::istream& in, std::string& text);

// Reads and drops a whole block, just as readBlock would read it, up to and
// including its "." line or the end of the input. Called when a command
// could not be set up to take the block it came with, so the block is never
// taken for commands.
void skipBlock(std::istream& in);

// Reads and drops the rest of a block, up to and including its "." line
// (carriage returns ignored) or the end of the input. Called when a request
// inside a block was refused, so the client's remaining lines are never taken
// for commands. The caller is at the start of a line.
void discardBlockRest(std::istream& in);

// True when `line` holds a control character other than white space (NUL
// among them). No option or state line has one; read past, it would hide the
// rest of its line, and the line would be taken for the text before it.
bool holdsStrayControl(std::string_view line);

// True for a line that ends a block: "." once carriage returns are dropped.
bool isBlockEndLine(std::string_view line);
