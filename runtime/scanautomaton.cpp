// The scan automatons' sharing, their images and the restoring of the
// images made when the engine was built (see scanautomaton.h and
// prebuiltautomatons.h).

#include "runtime/scanautomaton.h"

#include <algorithm>
#include <iterator>
#include <locale>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "runtime/prebuiltautomatons.h"

namespace morva {

namespace {

// What `Obtain` has handed out, by key, over every engine and reader of the
// process: an automaton depends on its source alone and never changes once
// built, so one held anywhere serves every scanner with that source. The
// engines of a process may run on threads of their own: the table is
// guarded, the automatons need no guard.
struct SObtained {
    // Weak, so the table keeps no automaton alive: once the last holder lets go, `Obtain` finds
    // the slot expired and makes the automaton again.
    std::weak_ptr<const CMV_ScanAutomaton> automaton;
    // Kept so that later answers for a still held automaton report the same origin as the first.
    bool fromImage = false;
};

// A key is never in both maps: `Obtain` looks at the refusals before it makes a slot, and erases
// the slot before it records a refusal.
struct SObtainedAll {
    std::map<std::string, SObtained> built;
    std::map<std::string, bool> refused;  // key -> the refusal came from an image
    // Called with the mutex held, so an observer must not call `Obtain` or `Observe` itself.
    CMV_ScanAutomaton::ObtainObserver observer;
    std::mutex mutex;  // guards the members above
};

SObtainedAll& Obtained()
{
    // Made on first use, which the language guards against threads racing here, so the order of
    // static initialisation does not matter.
    static SObtainedAll obtained;
    return obtained;
}

// The image made at build time for `key`; null when there is none, or the
// global locale is not the one the images were made in.
const SPrebuiltAutomaton* FindPrebuilt(const std::string& key)
{
    const SPrebuiltAutomatons all = PrebuiltAutomatons();
    if (all.count == 0) return nullptr;
    const SPrebuiltAutomaton* const end = all.entries + all.count;
    // The binary search needs the entries sorted by key in plain string order. It gives the first
    // entry not less than the key, which may be another one, hence the equality test after it.
    const SPrebuiltAutomaton* const found = std::lower_bound(
        all.entries, end, key, [](const SPrebuiltAutomaton& entry, const std::string& wanted) {
            return entry.key < std::string_view(wanted);
        });
    if (found == end || found->key != key) return nullptr;
    if (std::locale().name() != all.locale) return nullptr;
    return found;
}

// Reads an image word by word; a read past its end leaves it failed.
class CImageReader {
public:
    CImageReader(const uint32_t* words, std::size_t count) : m_at(words), m_end(words + count) {}

    // Past the end every read gives 0, so a caller can read a whole image straight through and ask
    // `Whole` once at the end.
    uint32_t Word()
    {
        if (m_at == m_end) {
            m_failed = true;
            return 0;
        }
        return *m_at++;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    // A count of items of `wordsEach` words that the rest can hold.
    std::size_t Count(std::size_t wordsEach)
    {
        // The count is checked against what is left before anyone resizes by it, so a damaged
        // image cannot ask for a huge allocation. With 9 words left, a count of 5 items of 2 words
        // fails and gives 0.
        const std::size_t count = Word();
        if (count * wordsEach > static_cast<std::size_t>(m_end - m_at)) {
            m_failed = true;
            return 0;
        }
        return count;
    }
    // Takes whole words, the lowest byte first whatever the machine's byte order: 256 bytes use 64
    // words, 5 bytes use two, the last one mostly padding.
    void Bytes(uint8_t* bytes, std::size_t size)
    {
        for (std::size_t i = 0; i < size; i += 4) {
            const uint32_t word = Word();
            for (std::size_t k = 0; k < 4 && i + k < size; ++k)
                bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
        }
    }
    template <class T>
    void List(std::vector<T>& list)
    {
        list.resize(Count(1));
        for (T& value : list) value = static_cast<T>(Word());
    }
    // Words left over count as failure too, since they mean that writer and reader disagree on the
    // layout.
    bool Whole() const { return !m_failed && m_at == m_end; }

private:
    const uint32_t* m_at;
    const uint32_t* m_end;
    bool m_failed = false;
};

// Counterpart of `CImageReader::Bytes`: bytes 1, 2, 3, 4 become 0x04030201, and a short last word
// is filled up with zeros. No size is written, so the reader must know it.
void PutBytes(std::vector<uint32_t>& words, const uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; i += 4) {
        uint32_t word = 0;
        for (std::size_t k = 0; k < 4 && i + k < size; ++k)
            word |= static_cast<uint32_t>(bytes[i + k]) << (8 * k);
        words.push_back(word);
    }
}

// Each item takes a full word, however narrow its type; `CImageReader::List` relies on that when
// it checks the count with one word per item.
template <class T>
void PutList(std::vector<uint32_t>& words, const std::vector<T>& list)
{
    words.push_back(static_cast<uint32_t>(list.size()));
    for (const T value : list) words.push_back(static_cast<uint32_t>(value));
}

// Reads "<digits>" at `at`; false when there are none.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t& number)
{
    const std::size_t from = at;
    number = 0;
    // Stopping after 12 digits keeps the number within a 64-bit size. A thirteenth digit stays
    // unread and fails the caller's test for the character that follows.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - from < 12)
        number = number * 10 + static_cast<std::size_t>(text[at++] - '0');
    return at != from;
}

// Reads "<size>:<text>" at `at`.
bool ReadCounted(std::string_view text, std::size_t& at, std::string& piece)
{
    // The size comes first, so the text may hold any character, colons and digits included:
    // "3:a:b" gives "a:b". On failure `at` may already have moved.
    std::size_t size = 0;
    if (!ReadNumber(text, at, size) || at >= text.size() || text[at] != ':') return false;
    ++at;
    // Compared by subtraction, as `at + size` could wrap around; `at` is at most the text's size
    // here.
    if (size > text.size() - at) return false;
    piece.assign(text.substr(at, size));
    at += size;
    return true;
}

}  // namespace

// Answers from the known refusals, then from an automaton still held, then from a prebuilt image,
// and builds from the source last. The lock is held throughout, so threads asking for the same key
// build it once, while requests for other keys wait as well. Null means that the source is
// refused.
std::shared_ptr<const CMV_ScanAutomaton> CMV_ScanAutomaton::Obtain(const SAutomatonSource& source,
                                                                   bool* fromImage)
{
    SObtainedAll& obtained = Obtained();
    const std::string key = source.Key();
    const std::lock_guard<std::mutex> lock(obtained.mutex);
    // Every return goes through here, so the observer hears of refusals and shared automatons as
    // well as of new ones.
    const auto answer = [&](std::shared_ptr<const CMV_ScanAutomaton> automaton, bool imaged) {
        if (fromImage) *fromImage = imaged;
        if (obtained.observer) obtained.observer(source, imaged);
        return automaton;
    };
    // A refusal holds for the life of the process, which spares a second attempt at a source known
    // to fail.
    const auto refusal = obtained.refused.find(key);
    if (refusal != obtained.refused.end()) return answer(nullptr, refusal->second);
    // The reference survives other insertions into the map but not the erasing of its key, so the
    // refusal branches below return without touching `slot` again.
    SObtained& slot = obtained.built[key];
    if (auto held = slot.automaton.lock()) return answer(std::move(held), slot.fromImage);
    std::shared_ptr<const CMV_ScanAutomaton> made;
    bool madeFromImage = false;
    if (const SPrebuiltAutomaton* prebuilt = FindPrebuilt(key)) {
        // An entry without words records that the source was already refused when the images were
        // made.
        if (!prebuilt->words) {
            obtained.built.erase(key);
            obtained.refused.emplace(key, true);
            return answer(nullptr, true);
        }
        // An image that `FromImage` rejects leaves `made` null, so the automaton is built from the
        // source and reported as not from an image.
        made = FromImage(prebuilt->words, prebuilt->wordCount);
        madeFromImage = made != nullptr;
    }
    if (!made) {
        try {
            made = std::make_shared<CMV_ScanAutomaton>(source);
        } catch (const CMV_PatternUnsupported&) {
            // Only an unsupported pattern becomes a refusal. Another exception passes out and
            // leaves an empty slot, which the next call tries to fill again.
            obtained.built.erase(key);
            obtained.refused.emplace(key, false);
            return answer(nullptr, false);
        }
    }
    slot.automaton = made;
    slot.fromImage = madeFromImage;
    return answer(std::move(made), madeFromImage);
}

void CMV_ScanAutomaton::Observe(ObtainObserver observer)
{
    SObtainedAll& obtained = Obtained();
    const std::lock_guard<std::mutex> lock(obtained.mutex);
    obtained.observer = std::move(observer);
}

// The order of the words is the format: `FromImage` reads them in exactly this order, so a change
// here needs the same change there and new images.
std::vector<uint32_t> CMV_ScanAutomaton::Image() const
{
    std::vector<uint32_t> words{static_cast<uint32_t>(m_classCount),
                                static_cast<uint32_t>(m_shift),
                                m_narrow ? 1u : 0u,
                                static_cast<uint32_t>(m_literalCount),
                                static_cast<uint32_t>(m_groups),
                                m_start,
                                m_startAfterWord,
                                m_firstAccept,
                                m_firstLiteralAccept,
                                m_firstFinalPattern,
                                m_firstFinalLiteral,
                                m_stride,
                                m_silentRange,
                                static_cast<uint32_t>(m_startAlternative)};
    PutBytes(words, m_class, sizeof m_class);
    PutBytes(words, m_startsMatch, sizeof m_startsMatch);
    PutBytes(words, m_word, sizeof m_word);
    PutList(words, m_next);
    PutList(words, m_next16);
    words.push_back(static_cast<uint32_t>(m_accept.size()));
    for (const SAccept& accept : m_accept) {
        words.push_back(static_cast<uint32_t>(accept.literal));
        words.push_back(static_cast<uint32_t>(accept.alternative));
    }
    PutList(words, m_resolve);
    PutList(words, m_literalEndsInWord);
    words.push_back(static_cast<uint32_t>(m_alternatives.size()));
    for (const SAlternative& alternative : m_alternatives) {
        words.push_back(static_cast<uint32_t>(alternative.groupsBegin));
        words.push_back(static_cast<uint32_t>(alternative.groupsEnd));
        PutList(words, alternative.surelyMatched);
    }
    // The stay tables by the state that owns them.
    words.push_back(static_cast<uint32_t>(m_stayTables.size()));
    // The count above comes from `m_stayTables`, so the image reads back only if just as many
    // states have a table here.
    for (std::size_t state = 0; state < m_stays.size(); ++state) {
        if (!m_stays[state]) continue;
        words.push_back(static_cast<uint32_t>(state));
        PutBytes(words, m_stays[state], 256);
    }
    return words;
}

std::shared_ptr<const CMV_ScanAutomaton> CMV_ScanAutomaton::FromImage(const uint32_t* words,
                                                                      std::size_t count)
{
    std::shared_ptr<CMV_ScanAutomaton> made(new CMV_ScanAutomaton());
    CMV_ScanAutomaton& a = *made;
    CImageReader in(words, count);
    a.m_classCount = in.Int();
    a.m_shift = in.Int();
    a.m_narrow = in.Word() != 0;
    a.m_literalCount = in.Int();
    a.m_groups = in.Int();
    a.m_start = in.Word();
    a.m_startAfterWord = in.Word();
    a.m_firstAccept = in.Word();
    a.m_firstLiteralAccept = in.Word();
    a.m_firstFinalPattern = in.Word();
    a.m_firstFinalLiteral = in.Word();
    a.m_stride = in.Word();
    a.m_silentRange = in.Word();
    a.m_startAlternative = in.Int();
    in.Bytes(a.m_class, sizeof a.m_class);
    in.Bytes(a.m_startsMatch, sizeof a.m_startsMatch);
    in.Bytes(a.m_word, sizeof a.m_word);
    in.List(a.m_next);
    in.List(a.m_next16);
    a.m_accept.resize(in.Count(2));
    for (SAccept& accept : a.m_accept) {
        accept.literal = in.Int();
        accept.alternative = in.Int();
    }
    in.List(a.m_resolve);
    in.List(a.m_literalEndsInWord);
    // Three words are the least an alternative takes: its two group bounds and the count of its
    // list, which may be empty.
    a.m_alternatives.resize(in.Count(3));
    for (SAlternative& alternative : a.m_alternatives) {
        alternative.groupsBegin = in.Int();
        alternative.groupsEnd = in.Int();
        in.List(alternative.surelyMatched);
    }
    // A stay table takes 65 words: its state and 256 bytes in 64 words.
    const std::size_t stayCount = in.Count(65);
    // Sized once before the loop, because `m_stays` points into these tables and a later resize
    // could leave the pointers dangling.
    a.m_stayTables.resize(stayCount);
    a.m_stays.assign(a.m_accept.size(), nullptr);
    for (std::size_t i = 0; i < stayCount; ++i) {
        const std::size_t state = in.Word();
        in.Bytes(a.m_stayTables[i].data(), 256);
        if (state >= a.m_stays.size()) return nullptr;
        a.m_stays[state] = a.m_stayTables[i].data();
    }
    if (!in.Whole()) return nullptr;
    // The tables the scan indexes must hold every state and class it can reach.
    const std::size_t states = a.m_accept.size();
    const std::size_t cells = !a.m_next16.empty() ? a.m_next16.size() : a.m_next.size();
    // A row has `m_stride` cells, one for each class, so 10 states with a shift of 3 need exactly
    // 80 cells. The start values are compared with the cell count, not with the number of states.
    // A class is one byte, so a shift above 8 is never needed.
    if (a.m_shift < 0 || a.m_shift > 8 || a.m_stride != (1u << a.m_shift) || states == 0 ||
        cells != states * a.m_stride || a.m_start >= cells || a.m_startAfterWord >= cells ||
        (a.m_narrow && a.m_next16.empty()) ||
        std::any_of(std::begin(a.m_class), std::end(a.m_class),
                    [&](uint8_t c) { return c >= a.m_stride; }))
        return nullptr;
    return made;
}

// The locale then the atom, as the probe's key orders them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool FindPrebuiltAtom(uint32_t flags, std::string_view locale, std::string_view atom, ByteSet& set)
{
    const SPrebuiltAutomatons all = PrebuiltAutomatons();
    if (all.atomCount == 0 || locale != all.locale) return false;
    const SPrebuiltAtom* const end = all.atoms + all.atomCount;
    // Needs the atoms sorted by flags first and by text within equal flags, the order in which
    // pairs compare.
    const SPrebuiltAtom* const found = std::lower_bound(
        all.atoms, end, std::make_pair(flags, atom),
        [](const SPrebuiltAtom& entry, const std::pair<uint32_t, std::string_view>& wanted) {
            return std::make_pair(entry.flags, entry.atom) < wanted;
        });
    if (found == end || found->flags != flags || found->atom != atom) return false;
    // Reached only on a hit, so a miss leaves the caller's set as it was. Byte 65 is bit 1 of word
    // 2.
    set.reset();
    for (std::size_t b = 0; b < 256; ++b)
        if ((found->bits[b / 32] >> (b % 32)) & 1u) set.set(b);
    return true;
}

// Takes a key apart: "5is3:a|b2:if" gives flags 5, literals ignoring case, a searched source, the
// pattern "a|b" and the one literal "if". The source is assigned only when the whole key has been
// read, so a failure leaves it unchanged.
bool SourceFromKey(std::string_view key, SAutomatonSource& source)
{
    SAutomatonSource read;
    std::size_t at = 0;
    std::size_t flags = 0;
    // The test for two more characters covers both letters read below, which index the key without
    // a check of their own.
    if (!ReadNumber(key, at, flags) || flags > UINT32_MAX || at + 2 > key.size()) return false;
    read.flags = static_cast<uint32_t>(flags);
    if (key[at] != 'i' && key[at] != 'e') return false;
    read.literalsIgnoreCase = key[at++] == 'i';
    if (key[at] != 's' && key[at] != 'a') return false;
    read.searched = key[at++] == 's';
    if (!ReadCounted(key, at, read.pattern)) return false;
    // Literals run to the end of the key, so there may be none, and any trailing text that is not
    // a counted piece fails the whole key.
    while (at < key.size()) {
        std::string literal;
        if (!ReadCounted(key, at, literal)) return false;
        read.literals.push_back(std::move(literal));
    }
    source = std::move(read);
    return true;
}

}  // namespace morva
