#pragma once
// GMime streams that move a large part piece by piece: the content of a part
// read from its source only while the part is written (a picture's copy, an
// attachment in the server's store), and a message handed to a sink (a file)
// as it is encoded. Neither a part nor the message is ever held whole, so a
// message of any size is written in a few pieces' worth of memory.
#include <gmime/gmime.h>

#include <functional>
#include <string_view>
#include <system_error>

namespace zt::common {

// The next piece of a content; an empty piece ends it. A failure leaves as
// an exception.
using Stuecke = std::function<std::string_view()>;
// Opens a content to be read from its start.
using StueckQuelle = std::function<Stuecke()>;
// Takes the next piece of what is written; a failure ends the writing.
using Senke = std::function<std::error_code(std::string_view piece)>;

// A stream (its one reference is the caller's) that reads the content that
// quelle opens, piece by piece. The content is opened at the first read and
// let go at its end or when the stream is rewound, so that a message of
// thousands of parts holds none of them open while it waits to be written.
// A failure of the source fails the read, and so the writing of the message.
GMimeStream* neuerLeseStrom(StueckQuelle quelle);

// A stream (its one reference is the caller's) that hands everything written
// to it to senke, as it comes. A failure of senke fails that write and every
// later one.
GMimeStream* neuerSchreibStrom(Senke senke);

// Gives the part the content that quelle opens, read only while the part is
// written (neuerLeseStrom); with filter, what is read passes through it
// first (a conversion of its character set).
void setzeStueckweise(GMimePart* part, StueckQuelle quelle, GMimeFilter* filter = nullptr);

}  // namespace zt::common
