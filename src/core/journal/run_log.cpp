/*
 * Writes and reads the run log. A log is a magic head (the version-1 text alone, or the version-2
 * text followed by an 8-byte salt), then framed records. Each frame is an 8-byte little-endian
 * body length, the body (a type byte, then fields), and an 8-byte checksum. Out builds and frames
 * one body for each RunLogWriter record. ParseRunLog walks the frames with In, checks each
 * checksum, and hands the body to Apply, which folds it into a RunLog. The first record must be
 * the start record; a later record that fails ends the reading and marks the log damaged.
 */
#include "core/journal/run_log.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>
#include <string_view>

namespace skorvane {
namespace {

constexpr std::string_view kMagicV1 = "skorvane run log 1\n";
// A log that starts with this text is read as version 2, and its next 8 bytes are the salt; one
// that starts with kMagicV1 has no salt.
constexpr std::string_view kMagic = "skorvane run log 2\n";

// kStart is 1, so the unflagged types run from kComing at 2 to kRestored at 7.
enum class Type : std::uint8_t {
    kStart = 1,
    kComing,
    kHidden,
    kKept,
    kBegun,
    kPlaced,
    kRestored,
    kNewKept = 0x81,        // may be skipped: a reader that does not know it only verifies less
    kGroup = 0x82,          // may be skipped: a reader that does not know it sees a run of its own
    kSearchOptions = 0x83,  // may be skipped: a reader that does not know it sees a plain search
    kPairs = 0x84,  // may be skipped: a reader that does not know it sees the first pair alone
};
// Apply accepts a type byte it does not know only where this bit is set, in a version-2 log, after
// the first record: 0x85 is passed over, while 0x08 ends the reading as damage.
constexpr std::uint8_t kSkippable = 0x80;

// The search options as one byte of flags, in this order.
std::uint8_t OptionBits(const SearchOptions& o) {
    // regex is 1, ignoreCase 2, word 4, all 8 and preserveCase 16; ignoreCase with word gives 6.
    // OptionsOfBits ignores any bit above 16.
    return static_cast<std::uint8_t>((o.regex ? 1 : 0) | (o.ignoreCase ? 2 : 0) | (o.word ? 4 : 0) |
                                     (o.all ? 8 : 0) | (o.preserveCase ? 16 : 0));
}

SearchOptions OptionsOfBits(std::uint8_t bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
}

// FNV-1a: enough to tell a record cut off or scribbled over from a whole one.
std::uint32_t ChecksumV1(std::string_view bytes) {
    // These are the standard 32-bit FNV-1a offset basis and prime. The 32-bit sum is still framed
    // as 8 bytes, with the upper four bytes zero.
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// The running hash is passed in, so that several pieces chain into one hash.
std::uint64_t Fnv64(std::uint64_t h, std::string_view bytes) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Lowest byte first: 258 becomes 02 01 00 00 00 00 00 00.
std::string Le64(std::uint64_t v) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// The salt, the length and the body under one checksum.
std::uint64_t Checksum(std::uint64_t salt, std::string_view body) {
    // The salt and the length are hashed before the body. A record from a log with another salt,
    // or a body whose length field no longer matches, then gives a different sum.
    std::uint64_t h = Fnv64(14695981039346656037ull, Le64(salt));
    h = Fnv64(h, Le64(body.size()));
    return Fnv64(h, body);
}

std::uint64_t NewSalt() {
    std::uint64_t salt = 0;
    // Where getrandom cannot fill all eight bytes without blocking, the steady clock's count is
    // used instead.
    if (::getrandom(&salt, sizeof salt, GRND_NONBLOCK) != sizeof salt) {
        salt =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return salt;
}

// Builds one record body. The typed constructor puts the type byte first, and every field is
// appended lowest byte first.
class Out {
  public:
    explicit Out(Type type) { body_ += static_cast<char>(type); }
    Out() = default;
    Out& U8(std::uint8_t v) {
        body_ += static_cast<char>(v);
        return *this;
    }
    Out& U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) body_ += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Out& I64(std::int64_t v) { return U64(static_cast<std::uint64_t>(v)); }
    // The length comes first in 8 bytes: "ab" takes 10 bytes.
    Out& Str(std::string_view s) {
        U64(s.size());
        body_.append(s);
        return *this;
    }
    // These are seven 8-byte fields, 56 bytes in all, in the same order that In::Stamp reads them.
    Out& Stamp(const FileStamp& s) {
        return U64(s.device)
            .U64(s.inode)
            .I64(s.size)
            .I64(s.modifiedSeconds)
            .I64(s.modifiedNanoseconds)
            .I64(s.changedSeconds)
            .I64(s.changedNanoseconds);
    }
    // The record: the body's length, the body, its checksum.
    std::string Done(int version, std::uint64_t salt) const {
        // The frame is 8 + body + 8 bytes, and the length counts the body alone.
        const std::uint64_t sum = version == 1 ? ChecksumV1(body_) : Checksum(salt, body_);
        return Le64(body_.size()) + body_ + Le64(sum);
    }
    // Appends bytes with no length in front; Unknown uses it to rewrite a body kept as it was
    // read.
    Out& Raw(std::string_view bytes) {
        body_.append(bytes);
        return *this;
    }

  private:
    std::string body_;
};

// Reads the fields of a frame or body. The first short read calls Fail, which clears ok and
// empties what is left, so every later read gives 0 or empty and the caller needs to check ok()
// only once, at the end.
class In {
  public:
    explicit In(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::uint8_t U8() {
        if (bytes_.empty()) return static_cast<std::uint8_t>(Fail());
        const auto v = static_cast<std::uint8_t>(bytes_[0]);
        bytes_.remove_prefix(1);
        return v;
    }
    std::uint64_t U64() {
        if (bytes_.size() < 8) return Fail();
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(bytes_[i])) << (8 * i);
        bytes_.remove_prefix(8);
        return v;
    }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    std::string Str() {
        const std::uint64_t n = U64();
        // A length larger than the bytes left fails, rather than reading past the body.
        if (!ok_ || n > bytes_.size()) return Fail(), std::string();
        std::string s(bytes_.substr(0, n));
        bytes_.remove_prefix(n);
        return s;
    }
    FileStamp Stamp() {
        FileStamp s;
        s.device = U64();
        s.inode = U64();
        s.size = I64();
        s.modifiedSeconds = I64();
        s.modifiedNanoseconds = I64();
        s.changedSeconds = I64();
        s.changedNanoseconds = I64();
        return s;
    }
    std::string_view Take(std::size_t n) {
        if (n > bytes_.size()) return Fail(), std::string_view();
        const std::string_view taken = bytes_.substr(0, n);
        bytes_.remove_prefix(n);
        return taken;
    }
    bool AtEnd() const { return bytes_.empty(); }

  private:
    std::uint64_t Fail() {
        ok_ = false;
        bytes_ = {};
        return 0;
    }
    std::string_view bytes_;
    bool ok_ = true;
};

// The rows of a list: one pass or not, their number, and each row's texts and options.
bool ReadPairs(In& in, RunHeader& header) {
    // A count larger than the bytes can hold ends the loop at the first failed read. Bytes left
    // over after the last pair make the record fail.
    header.onePass = in.U8() == 1;
    const std::uint64_t count = in.U64();
    header.pairs.clear();
    for (std::uint64_t k = 0; k < count && in.ok(); ++k) {
        LoggedPair pair;
        pair.search = in.Str();
        pair.replacement = in.Str();
        pair.options = OptionsOfBits(in.U8());
        header.pairs.push_back(std::move(pair));
    }
    return in.ok() && in.AtEnd();
}

std::string PairsRecord(const RunHeader& h, int version, std::uint64_t salt) {
    // With no pairs no record is written, and a reader keeps the header's pairs as they stood.
    if (h.pairs.empty()) return {};
    Out out(Type::kPairs);
    out.U8(h.onePass ? 1 : 0).U64(h.pairs.size());
    for (const LoggedPair& pair : h.pairs) {
        out.Str(pair.search).Str(pair.replacement).U8(OptionBits(pair.options));
    }
    return out.Done(version, salt);
}

// Applies one record's body; false where it makes no sense.
bool Apply(RunLog& log, std::string_view body, bool first) {
    In in(body);
    const std::uint8_t typeByte = in.U8();
    const auto type = static_cast<Type>(typeByte);
    // Only the first record may be a start record, so a second start record fails, as does a first
    // record of any other type.
    if (first != (type == Type::kStart)) return false;
    switch (type) {
        case Type::kStart: {
            RunHeader& h = log.header;
            h.time = in.I64();
            h.folder = in.Str();
            h.masks = in.Str();
            h.search = in.Str();
            h.replacement = in.Str();
            h.undoOf = in.Str();
            // The record must end where its last field ends; extra bytes make it fail.
            return in.ok() && in.AtEnd();
        }
        case Type::kComing:
        case Type::kHidden: {
            LoggedFile f;
            f.number = in.U64();
            f.path = in.Str();
            f.old = in.Stamp();
            // Only kComing carries the new file's stamp and the in-place byte, and from version 2
            // on it also carries the link byte.
            if (type == Type::kComing) f.newFile = in.Stamp();
            f.hidden = in.Str();
            if (type == Type::kComing) f.inPlace = in.U8() == 1;
            if (type == Type::kComing && log.version > 1) f.throughLink = in.U8() == 1;
            if (!in.ok() || !in.AtEnd()) return false;
            // A number already known keeps its place in files: kComing overwrites the whole entry,
            // while a repeated kHidden leaves it as it was.
            if (LoggedFile* known = log.Find(f.number)) {
                if (type == Type::kComing) *known = f;  // the rename, after a hidden name
                return true;
            }
            log.Add(f);
            return true;
        }
        case Type::kGroup:
            log.header.group = in.Str();
            return in.ok() && in.AtEnd();
        case Type::kSearchOptions:
            log.header.options = OptionsOfBits(in.U8());
            return in.ok() && in.AtEnd();
        case Type::kPairs:
            return ReadPairs(in, log.header);
        case Type::kKept:
        case Type::kNewKept:
        case Type::kBegun:
        case Type::kPlaced:
        case Type::kRestored: {
            // A record naming a number that no kComing or kHidden record brought in fails.
            LoggedFile* f = log.Find(in.U64());
            if (!f) return false;
            if (type == Type::kKept) f->oldKept = true;
            if (type == Type::kNewKept) f->newKept = true;
            if (type == Type::kBegun) f->begun = true;
            if (type == Type::kPlaced) f->placed = in.Stamp();
            if (type == Type::kRestored) f->restored = true;
            return in.ok() && in.AtEnd();
        }
    }
    // Reached only for a type byte outside the switch.
    return !first && log.version > 1 && (typeByte & kSkippable) != 0;
}

}  // namespace

LoggedFile* RunLog::Find(std::uint64_t number) {
    const auto at = byNumber_.find(number);
    // byNumber_ gives the index into files. The pointer holds only until the next Add, since
    // push_back may move the vector.
    return at == byNumber_.end() ? nullptr : &files[at->second];
}

void RunLog::Add(const LoggedFile& file) {
    byNumber_[file.number] = files.size();
    files.push_back(file);
}

// Each writer draws its own salt, which every version-2 sum it writes depends on.
RunLogWriter::RunLogWriter() : salt_(NewSalt()) {}

std::string RunLogWriter::Start(const RunHeader& h) const {
    // The head comes only with the start record, so this text must be the first thing written to a
    // new log.
    const std::string head =
        version_ == 1 ? std::string(kMagicV1) : std::string(kMagic) + Le64(salt_);
    return head +
           Out(Type::kStart)
               .I64(h.time)
               .Str(h.folder)
               .Str(h.masks)
               .Str(h.search)
               .Str(h.replacement)
               .Str(h.undoOf)
               .Done(version_, salt_) +
           (h.group.empty() ? std::string()
                            : Out(Type::kGroup).Str(h.group).Done(version_, salt_)) +
           (h.options.Plain()
                ? std::string()
                : Out(Type::kSearchOptions).U8(OptionBits(h.options)).Done(version_, salt_)) +
           PairsRecord(h, version_, salt_);
}

std::string RunLogWriter::Coming(const LoggedFile& f) const {
    Out out(Type::kComing);
    out.U64(f.number).Str(f.path).Stamp(f.old).Stamp(f.newFile).Str(f.hidden).U8(f.inPlace ? 1 : 0);
    if (version_ > 1) out.U8(f.throughLink ? 1 : 0);
    return out.Done(version_, salt_);
}

std::string RunLogWriter::Hidden(std::uint64_t number, const std::string& path,
                                 const FileStamp& old, const std::string& hidden) const {
    return Out(Type::kHidden).U64(number).Str(path).Stamp(old).Str(hidden).Done(version_, salt_);
}

std::string RunLogWriter::Kept(std::uint64_t number) const {
    return Out(Type::kKept).U64(number).Done(version_, salt_);
}
std::string RunLogWriter::NewKept(std::uint64_t number) const {
    return Out(Type::kNewKept).U64(number).Done(version_, salt_);
}
std::string RunLogWriter::Begun(std::uint64_t number) const {
    return Out(Type::kBegun).U64(number).Done(version_, salt_);
}
std::string RunLogWriter::Placed(std::uint64_t number, const FileStamp& placed) const {
    return Out(Type::kPlaced).U64(number).Stamp(placed).Done(version_, salt_);
}
std::string RunLogWriter::Restored(std::uint64_t number) const {
    return Out(Type::kRestored).U64(number).Done(version_, salt_);
}
std::string RunLogWriter::Unknown(std::uint8_t type, const std::string& body) const {
    // Re-frames a body of a type this code may not know, under this writer's version and salt.
    return Out(static_cast<Type>(type)).Raw(body).Done(version_, salt_);
}

std::optional<RunLog> ParseRunLog(std::string_view bytes, std::size_t mostRecords) {
    RunLog log;
    std::string_view records;
    if (bytes.starts_with(kMagicV1)) {
        log.version = 1;
        records = bytes.substr(kMagicV1.size());
    } else if (bytes.starts_with(kMagic) && bytes.size() >= kMagic.size() + 8) {
        In salt(bytes.substr(kMagic.size(), 8));
        log.salt = salt.U64();
        records = bytes.substr(kMagic.size() + 8);
    } else {
        return std::nullopt;
    }
    // A head with no record after it counts as no log.
    if (records.empty()) return std::nullopt;
    In in(records);
    // mostRecords caps the frames read; reaching the cap returns what was read, without marking
    // damage.
    for (bool first = true; !in.AtEnd() && mostRecords > 0; first = false, --mostRecords) {
        const std::uint64_t size = in.U64();
        const std::string_view body = in.Take(size);
        const std::uint64_t sum = in.U64();
        const std::uint64_t expected =
            log.version == 1 ? ChecksumV1(body) : Checksum(log.salt, body);
        // A tail cut off by a crash fails here at Take or at the sum. A failing first record gives
        // no log, while a failing later record leaves the earlier ones and sets damaged.
        if (!in.ok() || sum != expected || !Apply(log, body, first)) {
            if (first) return std::nullopt;
            log.damaged = true;
            break;
        }
    }
    return log;
}

}  // namespace skorvane
