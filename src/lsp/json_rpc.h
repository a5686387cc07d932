// The framing of JSON-RPC messages on a stream: a header of lines
// "Name: value" ended by an empty line, with Content-Length giving the
// bytes of the JSON body that follows.
#pragma once

#include <cstdio>
#include <string>

// What reading a message gave.
enum class FrameResult : unsigned char {
    message,     // body holds the message's bytes
    bad_header,  // the header had no usable Content-Length: nothing of it is taken as a body
    end,         // the stream ended (cut off in the middle of a message, too)
};

// Reads the next message from in into body.
FrameResult read_frame(FILE* in, std::string& body);

// The message with its header, as written to the stream.
std::string frame(const std::string& body);
