#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// The description of a packet row ("IP Data", "UDP", "RTP Audio", "H.225 Setup", ...). A call
// keeps hundreds of rows that name one of a few dozen texts: those point into one shared table
// of texts, which costs a row one pointer instead of a string of its own. Longer texts, which
// are mostly one message's own (a SIP request line), and texts that come once the table is full
// are the row's own copy, so that no traffic can grow the table without end.
class RowDescription {
public:
    RowDescription() = default;
    RowDescription(const char* text) {
        Assign(text != nullptr ? std::string_view(text) : std::string_view());
    }
    RowDescription(std::string_view text) { Assign(text); }
    RowDescription(const std::string& text) { Assign(text); }
    RowDescription(const RowDescription& other) { CopyFrom(other); }
    // The description of a text that lives, unchanged, as long as the program (a literal):
    // found again by its address alone, which the layers' row texts, given datagram after
    // datagram, make cheap. A media datagram's rows name three of them: the last few this
    // thread described are found here, in line, before the thread's hashed table of them.
    static RowDescription OfLiteral(const char* text) {
        LastLiterals& last = t_lastLiterals;
        for (size_t i = 0; i < kLastLiterals; ++i) {
            if (last.text[i] == text && text != nullptr) {
                RowDescription description;
                description.m_text = last.word[i];
                return description;
            }
        }
        return OfOtherLiteral(text);
    }
    RowDescription(RowDescription&& other) noexcept : m_text(other.m_text) { other.m_text = 0; }
    RowDescription& operator=(const RowDescription& other) {
        if (this != &other) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    RowDescription& operator=(RowDescription&& other) noexcept {
        if (this != &other) {
            if ((m_text & kOwned) != 0)
                Release();
            m_text = other.m_text;
            other.m_text = 0;
        }
        return *this;
    }
    // Rows come and go by the thousand, nearly all of them naming a shared text: only an own
    // text takes a call.
    ~RowDescription() {
        if ((m_text & kOwned) != 0)
            Release();
    }

    const std::string& str() const;
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }

    friend bool operator==(const RowDescription& text, std::string_view other) {
        return text.str() == other;
    }
    friend std::ostream& operator<<(std::ostream& out, const RowDescription& text) {
        return out << text.str();
    }

    // The longest text the shared table takes, and how many texts it holds at most.
    static constexpr size_t kMostSharedLength = 32;
    static constexpr size_t kMostSharedTexts = 4096;
    // Whether the text sits in the shared table (tests and the memory figures).
    bool IsShared() const { return m_text != 0 && (m_text & kOwned) == 0; }

private:
    // A list packs a shared text as its word while the row lies in the row spool: the shared
    // table's texts never move.
    friend class CPacketRows;
    static constexpr uintptr_t kOwned = 1;
    // The literals this thread described last and the shared texts they name.
    static constexpr size_t kLastLiterals = 4;
    struct LastLiterals {
        const char* text[kLastLiterals];
        uintptr_t word[kLastLiterals];
        size_t next;
    };
    static constinit thread_local LastLiterals t_lastLiterals;
    // OfLiteral for a literal not among the last ones.
    static RowDescription OfOtherLiteral(const char* text);
    void Assign(std::string_view text);
    void Release();
    // A shared text is shared by the copy as well; an own one copied.
    void CopyFrom(const RowDescription& other) {
        if (other.IsShared())
            m_text = other.m_text;
        else
            Assign(other.str());
    }

    // A `const std::string*`: into the shared table, or the row's own when kOwned is set;
    // 0 for the empty text.
    uintptr_t m_text = 0;
};
