/*
 * Overwrites datafiles with repeatable pseudo-random bytes while keeping the text at their start,
 * and reads size texts such as "10M". A fill lists the tablespaces, compares the whole set with
 * the free disk space once, then rewrites the files one after another. Each file's leading text is
 * read first, because opening the file for writing empties it. A failure part-way raises an
 * exception and leaves the files already filled as they are.
 */
#include "lumsql/datafilecontent.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "lumsql/dictionarydb.h"
#include "lumsql/luminstance.h"

namespace {

constexpr size_t kPiece = 1 << 20;

// A small generator seeded by the file's path: the same instance gets the same bytes.
class Filler {
public:
    explicit Filler(const std::string& seed)
    {
        // The order of the characters counts, so "ab" and "ba" give different states. The cast
        // keeps a negative char from setting all the upper bits.
        for (const char ch : seed)
            m_state = (m_state ^ static_cast<unsigned char>(ch)) * 0x100000001b3ULL;
    }
    void Fill(char* data, size_t size)
    {
        // The state advances once per 8 bytes and the last copy is cut to what is left: a size of
        // 20 copies 8, 8 and 4 bytes.
        for (size_t i = 0; i < size; i += 8) {
            m_state ^= m_state << 13;
            m_state ^= m_state >> 7;
            m_state ^= m_state << 17;
            std::memcpy(data + i, &m_state, std::min<size_t>(8, size - i));
        }
    }

private:
    std::uint64_t m_state = 0xcbf29ce484222325ULL;
};

std::string Head(const std::string& path)
{
    char head[512];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got <= 0)
        return {};
    // The lines up to the first filler line.
    const std::string text(head, static_cast<size_t>(got));
    const size_t filler = text.find("\n.");
    // Without a filler line the text is cut after its last newline. With no newline at all, npos +
    // 1 wraps to 0 and the result is empty, so FillOne writes a new header.
    return text.substr(0, filler == std::string::npos ? text.rfind('\n') + 1 : filler + 1);
}

void FillOne(const std::string& path, const std::string& instance, const std::string& tablespace, std::uint64_t bytes)
{
    std::string head = Head(path);
    if (head.empty())
        head = "SORV datafile\ninstance: " + instance + "\ntablespace: " + tablespace + "\nfile: " + path + "\n";
    // There is no O_CREAT, so a listed file that is missing is an error and is not created.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    const auto failed = [&](int error) {
        lumdb::Fail("The datafile '" + path + "' could not be filled to " + std::to_string(bytes) +
                    " bytes: " + std::strerror(error) + ". Choose a smaller --datafile-size or free some space.");
    };
    if (fd < 0)
        failed(errno);
    std::vector<char> piece(kPiece);
    Filler filler(path);
    std::uint64_t written = 0;
    bool first = true;
    while (written < bytes) {
        const size_t size = static_cast<size_t>(std::min<std::uint64_t>(kPiece, bytes - written));
        filler.Fill(piece.data(), size);
        // The header replaces the first generated bytes and adds none, so the length stays exact;
        // a size smaller than the header cuts it.
        if (first)
            std::memcpy(piece.data(), head.data(), std::min(head.size(), size));
        first = false;
        const ssize_t put = write(fd, piece.data(), size);
        if (put != static_cast<ssize_t>(size)) {
            // A short write sets no errno, so it is reported as a full disk.
            const int error = put < 0 ? errno : ENOSPC;
            close(fd);
            failed(error);
        }
        written += size;
    }
    if (close(fd) != 0)
        failed(errno);
}

} // namespace

namespace {

// Filling stops short of the disk's end: a size that cannot fit is refused
// before the first byte, not found out when the disk is full.
void RefuseWhatCannotFit(const LumInstance& instance, const std::vector<LumInstance::Tablespace>& tablespaces,
                         std::uint64_t bytes)
{
    std::uint64_t files = 0;
    for (const LumInstance::Tablespace& tablespace : tablespaces)
        files += tablespace.datafiles.size();
    struct statvfs disk {};
    if (files == 0 || statvfs(instance.Folder().c_str(), &disk) != 0)
        return;
    const std::uint64_t room = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    // Dividing avoids the overflow that files * bytes could have. With 1000 bytes free and 3
    // files, 333 bytes each pass and 334 are refused.
    if (bytes > room / files)
        lumdb::Fail("The " + std::to_string(files) + " datafiles of " + std::to_string(bytes) +
                    " bytes each do not fit on the disk of " + instance.Folder() + ", which has " +
                    std::to_string(room) + " bytes free; nothing was filled. Choose a smaller --datafile-size " +
                    "or fewer datafiles.");
}

} // namespace

void LumFillDatafiles(LumInstance& instance, std::uint64_t bytes)
{
    const std::vector<LumInstance::Tablespace> tablespaces = instance.Tablespaces();
    RefuseWhatCannotFit(instance, tablespaces, bytes);
    for (const LumInstance::Tablespace& tablespace : tablespaces) {
        for (const std::string& datafile : tablespace.datafiles)
            FillOne(datafile, instance.Name(), tablespace.name, bytes);
    }
}

std::optional<std::uint64_t> LumParseDataSize(const std::string& text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    const std::string unit(end, text.data() + text.size());
    const int shift = unit.empty()                 ? 0
                      : unit == "K" || unit == "k" ? 10
                      : unit == "M" || unit == "m" ? 20
                      : unit == "G" || unit == "g" ? 30
                                                   : -1;
    // The limit is checked before the shift, so no bits are lost: "10M" gives 10 << 20 = 10485760,
    // while "17179869184G" is one above UINT64_MAX >> 30 and is refused.
    if (shift < 0 || value > (UINT64_MAX >> shift))
        return std::nullopt;
    return value << shift;
}
