#pragma once

#include <cstdint>
#include <span>

class CappedText;

// What the Q.931 part of a call-signalling detail text found of the user-user element.
struct Q931UserUser {
    bool found = false; // the walk reached it; its Q.931 block is closed with "}" then
    // The H.225.0 contents after the protocol discriminator, as far as the message holds them.
    std::span<const uint8_t> contents;
};

// Writes one Q.931 message field by field ("value Q.931 ::= Call Signalling :"): the header,
// the message type and, for a known type that is not forbidden, every information element up
// to the user-user element, with the well-known ones decoded bit by bit. Each element goes in
// whole or not at all. A message or element that ends early shows what it holds and a line
// that says it is cut short; nothing past the message is read. Without a user-user element
// the block is left open for the caller's closing line.
Q931UserUser PrintQ931Message(std::span<const uint8_t> message, CappedText& text);
