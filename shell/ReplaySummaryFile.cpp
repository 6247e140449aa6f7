#include "shell/ReplaySummaryFile.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

void PutNumber(std::string& out, uint64_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
}

void PutTexts(std::string& out, const std::vector<std::string>& texts) {
    PutNumber(out, texts.size());
    for (const std::string& text : texts)
        PutText(out, text);
}

// Reads the fields of one record back, each checked against the record's end.
class RecordReader {
public:
    explicit RecordReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Number(uint64_t& value) {
        if (m_bytes.size() - m_at < sizeof value)
            return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool Text(std::string& text) {
        uint64_t size = 0;
        if (!Number(size) || m_bytes.size() - m_at < size)
            return false;
        text.assign(m_bytes, m_at, size);
        m_at += size;
        return true;
    }
    bool Texts(std::vector<std::string>& texts) {
        uint64_t count = 0;
        if (!Number(count) || count > m_bytes.size())
            return false;
        texts.resize(count);
        for (std::string& text : texts)
            if (!Text(text))
                return false;
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

CReplaySummaryFile::Record KeysOf(const ReplayCallSummary& summary) {
    CReplaySummaryFile::Record record;
    record.start = summary.start;
    record.identifier = summary.identifier;
    record.arrival = summary.arrival;
    record.registration = summary.registration;
    record.mediaKeys = static_cast<uint32_t>(summary.mediaKeys.size());
    record.streams = static_cast<uint32_t>(summary.streams.size());
    record.quality = !summary.quality.empty();
    return record;
}

} // namespace

CReplaySummaryFile::CReplaySummaryFile() : m_file(std::tmpfile()) {}

CReplaySummaryFile::~CReplaySummaryFile() = default;

CReplaySummaryFile::Record CReplaySummaryFile::Append(const ReplayCallSummary& summary) {
    std::string bytes;
    PutText(bytes, summary.line);
    PutText(bytes, summary.quality);
    PutText(bytes, summary.detailTexts);
    PutTexts(bytes, summary.mediaKeys);
    PutTexts(bytes, summary.streams);

    Record record = KeysOf(summary);
    record.offset = m_end;
    record.size = bytes.size();
    if (!m_file) {
        m_memory += bytes;
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size()) {
        m_whole = false;
        return record;
    }
    m_end += bytes.size();
    return record;
}

bool CReplaySummaryFile::Read(const Record& record, ReplayCallSummary& summary) const {
    std::string bytes;
    if (!m_file) {
        if (record.offset > m_memory.size() || m_memory.size() - record.offset < record.size)
            return false;
        bytes.assign(m_memory, record.offset, record.size);
    } else {
        // Writes go through the stream's buffer, which a read must see first.
        if (std::fflush(m_file.get()) != 0 ||
            std::fseek(m_file.get(), static_cast<long>(record.offset), SEEK_SET) != 0)
            return false;
        bytes.resize(record.size);
        const bool read = std::fread(bytes.data(), 1, bytes.size(), m_file.get()) == bytes.size();
        std::fseek(m_file.get(), 0, SEEK_END);
        if (!read)
            return false;
    }
    ReplayCallSummary read;
    RecordReader reader(bytes);
    if (!reader.Text(read.line) || !reader.Text(read.quality) || !reader.Text(read.detailTexts) ||
        !reader.Texts(read.mediaKeys) || !reader.Texts(read.streams) || !reader.AtEnd())
        return false;
    read.start = record.start;
    read.identifier = record.identifier;
    read.arrival = record.arrival;
    read.registration = record.registration;
    summary = std::move(read);
    return true;
}

ReplaySummaryList::ReplaySummaryList(std::vector<ReplayCallSummary> held,
                                     std::vector<CReplaySummaryFile::Record> records,
                                     const CReplaySummaryFile* file)
    : m_held(std::move(held)), m_records(std::move(records)), m_file(file) {
    m_heldRecords.reserve(m_held.size());
    for (const ReplayCallSummary& summary : m_held)
        m_heldRecords.push_back(KeysOf(summary));
    m_order.reserve(m_held.size() + m_records.size());
    for (size_t index = 0; index < m_held.size(); ++index)
        m_order.push_back({nullptr, index});
    if (m_file != nullptr)
        for (const CReplaySummaryFile::Record& record : m_records)
            m_order.push_back({&record, 0});
    std::sort(m_order.begin(), m_order.end(), [this](const Entry& a, const Entry& b) {
        const CReplaySummaryFile::Record& x = RecordOf(a);
        const CReplaySummaryFile::Record& y = RecordOf(b);
        return std::tie(x.start, x.identifier, x.arrival) <
               std::tie(y.start, y.identifier, y.arrival);
    });
}

const CReplaySummaryFile::Record& ReplaySummaryList::RecordOf(const Entry& entry) const {
    return entry.record != nullptr ? *entry.record : m_heldRecords[entry.held];
}

size_t ReplaySummaryList::MediaKeyCount() const {
    size_t count = 0;
    for (const Entry& entry : m_order)
        count += RecordOf(entry).mediaKeys;
    return count;
}

size_t ReplaySummaryList::StreamCount() const {
    size_t count = 0;
    for (const Entry& entry : m_order)
        count += RecordOf(entry).streams;
    return count;
}

size_t ReplaySummaryList::QualityCount() const {
    size_t count = 0;
    for (const Entry& entry : m_order)
        count += RecordOf(entry).quality ? 1 : 0;
    return count;
}

void ReplaySummaryList::ForEach(const std::function<void(const ReplayCallSummary&)>& visit) const {
    ReplayCallSummary read;
    for (const Entry& entry : m_order) {
        if (entry.record == nullptr) {
            visit(m_held[entry.held]);
        } else if (m_file->Read(*entry.record, read)) {
            visit(read);
        } else {
            ++m_unread;
        }
    }
}
