/*
 * Decodes a SCALE-encoded metadata blob in one forward pass into plain structs. A small cursor
 * class supplies the primitives (compact integers, texts, option tags, bounded counts), and the
 * read functions build on it, each consuming exactly one item and leaving the cursor at the next.
 * Field order in these functions is therefore the wire format itself: a read that is moved or
 * dropped shifts everything after it. Parsed values that aren't kept are still read, to advance
 * the cursor. Once all types are in place an id index is built, which later lookups by type id
 * use.
 */
#include "predictions/metadata_reader.h"

#include "base/errors.h"
#include "scale/input.h"

#include <array>
#include <string_view>

namespace nuv::predictions::metadata {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'m', 'e', 't', 'a'};

// Smallest encodings of the repeated items, to bound counts by what is left.
constexpr std::size_t kMinText = 1;
// Each of these must stay at or below the real minimum. A larger figure would make count() refuse
// valid input, while a smaller one merely loosens the bound.
constexpr std::size_t kMinField = 4;         // name tag, type, type-name tag, docs count
constexpr std::size_t kMinVariant = 4;       // name, fields count, index, docs count
constexpr std::size_t kMinType = 6;          // id, path, params, def tag and body, docs
constexpr std::size_t kMinParam = 2;         // name, type tag
constexpr std::size_t kMinEntry = 5;         // name, modifier, kind and type, default, docs
constexpr std::size_t kMinPallet = 7;        // name, four option tags, constants count, index
constexpr std::size_t kMinConstant = 4;      // name, type, value, docs
constexpr std::size_t kMinExtension = 3;     // identifier, type, additional type

class Reader {
public:
    explicit Reader(ByteView bytes) : in_(bytes) {}

    std::uint8_t u8() { return in_.readByte(); }

    std::uint32_t u32le() {
        ByteView b = in_.read(4);
        // Each byte is widened before its shift; otherwise it would be promoted to a signed int,
        // and a top byte of 0x80 or more would not fit after the shift by 24.
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }

    // Compact<u32> in its canonical (shortest) form.
    std::uint32_t compact() {
        const std::uint8_t first = in_.readByte();
        // The two low bits of the first byte choose the form: 0 is a single byte, 1 two bytes, 2
        // four bytes, 3 a length followed by that many bytes.
        switch (first & 3) {
        case 0: return first >> 2;
        case 1: {
            // The value is little-endian with the mode bits at the bottom, so 0x15 0x01 is 0x0115
            // = 277, and 277 >> 2 gives 69.
            const std::uint32_t v = (first | static_cast<std::uint32_t>(in_.readByte()) << 8) >> 2;
            // Anything under 64 fits the one-byte form. 0x05 0x00 would give 1, which has to be
            // written as 0x04, so each number keeps a single encoding.
            if (v < 64) throw FormatError("Runtime metadata holds a non-canonical compact integer.");
            return v;
        }
        case 2: {
            ByteView rest = in_.read(3);
            const std::uint32_t v = (first | static_cast<std::uint32_t>(rest[0]) << 8 |
                                     static_cast<std::uint32_t>(rest[1]) << 16 |
                                     static_cast<std::uint32_t>(rest[2]) << 24) >>
                                    2;
            if (v < (1u << 14)) throw FormatError("Runtime metadata holds a non-canonical compact integer.");
            return v;
        }
        default: {
            // Here the upper six bits hold the byte count less four. Only a first byte of 0x03
            // gives four bytes; larger counts cannot be a u32 in shortest form.
            const unsigned length = (first >> 2) + 4;
            if (length != 4) throw FormatError("Runtime metadata holds a compact integer beyond 32 bits.");
            const std::uint32_t v = u32le();
            if (v < (1u << 30)) throw FormatError("Runtime metadata holds a non-canonical compact integer.");
            return v;
        }
        }
    }

    // A count of items of at least minSize bytes each, refused when the rest
    // of the input cannot hold that many.
    std::size_t count(std::size_t minSize) {
        const std::size_t n = compact();
        // Dividing what remains, rather than multiplying n, cannot overflow. With 10 bytes left
        // and a minimum of 4 the limit is 2, so a count of 3 is refused before the caller reserves
        // space.
        if (n > in_.remaining() / minSize) {
            throw InputExhaustedError("Runtime metadata declares " + std::to_string(n) + " items in " +
                                      std::to_string(in_.remaining()) + " remaining bytes.");
        }
        return n;
    }

    std::string text() {
        const std::size_t n = compact();
        ByteView b = in_.read(n);
        // The bytes are copied, so the finished metadata doesn't refer back to the input buffer.
        return std::string(b.begin(), b.end());
    }

    void skipTexts() {
        const std::size_t n = count(kMinText);
        // The count bounds the number of texts; each text then has its own length, read and
        // skipped in turn.
        for (std::size_t i = 0; i < n; ++i) in_.read(compact());
    }

    // Serves for any length-prefixed run of bytes. Texts share that layout, which is why constant
    // names can be skipped with it as well.
    void skipBytes() { in_.read(compact()); }

    bool optionTag(const char* what) {
        const std::uint8_t tag = in_.readByte();
        // Any tag but 0 or 1 means the cursor is out of step or the data is malformed, so it is
        // refused rather than taken as "present".
        if (tag > 1) throw FormatError(std::string("Runtime metadata has an invalid option tag in ") + what + ".");
        return tag == 1;
    }

    std::optional<TypeId> optionalType(const char* what) {
        if (!optionTag(what)) return std::nullopt;
        // The id is taken as read. Whether the registry has such a type shows only when
        // RuntimeMetadata::type() is asked for it.
        return compact();
    }

    std::optional<std::string> optionalText(const char* what) {
        if (!optionTag(what)) return std::nullopt;
        return text();
    }

    std::size_t remaining() const { return in_.remaining(); }
    ByteView raw(std::size_t n) { return in_.read(n); }

private:
    scale::Input in_;
};

// Shared by composites and enum variants. A tuple-like field has no name, hence the optional; the
// docs after each field must be skipped for the next one to start in the right place.
std::vector<Field> readFields(Reader& r) {
    std::vector<Field> fields;
    const std::size_t n = r.count(kMinField);
    fields.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Field f;
        f.name = r.optionalText("a field name");
        f.type = r.compact();
        f.typeName = r.optionalText("a field type name");
        r.skipTexts();
        fields.push_back(std::move(f));
    }
    return fields;
}

// Reads the one-byte tag and then the body that belongs to it. Inner types are given as ids, not
// nested definitions, so this never recurses, however deeply the described types nest.
TypeDef readDef(Reader& r) {
    const std::uint8_t tag = r.u8();
    switch (tag) {
    case 0: return CompositeDef{readFields(r)};
    case 1: {
        VariantDef def;
        const std::size_t n = r.count(kMinVariant);
        def.variants.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            Variant v;
            v.name = r.text();
            v.fields = readFields(r);
            // The index is stored explicitly and may differ from the variant's position in the
            // list, so neither can stand in for the other.
            v.index = r.u8();
            r.skipTexts();
            def.variants.push_back(std::move(v));
        }
        return def;
    }
    case 2: return SequenceDef{r.compact()};
    case 3: {
        ArrayDef def;
        // The length is a fixed four-byte integer, unlike the compact numbers around it, and comes
        // before the element type.
        def.length = r.u32le();
        def.type = r.compact();
        return def;
    }
    case 4: {
        TupleDef def;
        const std::size_t n = r.count(1);
        def.types.reserve(n);
        for (std::size_t i = 0; i < n; ++i) def.types.push_back(r.compact());
        return def;
    }
    case 5: {
        const std::uint8_t p = r.u8();
        // This bound must come before the cast: primitiveName() uses the enum value as an array
        // index without a check of its own.
        if (p > static_cast<std::uint8_t>(Primitive::i256)) {
            throw FormatError("Runtime metadata has an unknown primitive type " + std::to_string(p) + ".");
        }
        return PrimitiveDef{static_cast<Primitive>(p)};
    }
    case 6: return CompactDef{r.compact()};
    case 7: {
        BitSequenceDef def;
        def.storeType = r.compact();
        def.orderType = r.compact();
        return def;
    }
    default: throw FormatError("Runtime metadata has an unknown type definition " + std::to_string(tag) + ".");
    }
}

PortableType readType(Reader& r) {
    PortableType t;
    // The id comes from the input and isn't compared with the position in the list; reindex()
    // deals with types that stand elsewhere.
    t.id = r.compact();
    const std::size_t segments = r.count(kMinText);
    t.path.reserve(segments);
    for (std::size_t i = 0; i < segments; ++i) t.path.push_back(r.text());
    const std::size_t params = r.count(kMinParam);
    t.params.reserve(params);
    for (std::size_t i = 0; i < params; ++i) {
        TypeParameter p;
        p.name = r.text();
        p.type = r.optionalType("a type parameter");
        t.params.push_back(std::move(p));
    }
    t.def = readDef(r);
    r.skipTexts();
    return t;
}

// Reads one storage item, either a plain value (kind 0) or a map (kind 1). Plain entries leave
// keyType empty and hashers without elements, which is how the two are told apart afterwards.
StorageEntry readEntry(Reader& r) {
    StorageEntry e;
    e.name = r.text();
    const std::uint8_t modifier = r.u8();
    if (modifier > 1) throw FormatError("Runtime metadata has an unknown storage modifier " + std::to_string(modifier) + ".");
    e.modifier = modifier == 0 ? StorageModifier::optional : StorageModifier::defaultValue;
    const std::uint8_t kind = r.u8();
    if (kind == 0) {
        e.valueType = r.compact();
    } else if (kind == 1) {
        const std::size_t n = r.count(1);
        e.hashers.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t h = r.u8();
            if (h > 6) throw FormatError("Runtime metadata has an unknown storage hasher " + std::to_string(h) + ".");
            e.hashers.push_back(h);
        }
        // A map has one key type however many hashers it lists, and the key type precedes the
        // value type.
        e.keyType = r.compact();
        e.valueType = r.compact();
    } else {
        throw FormatError("Runtime metadata has an unknown storage entry kind " + std::to_string(kind) + ".");
    }
    r.skipBytes();  // the default value
    r.skipTexts();
    return e;
}

// Reads the parts in their fixed order: storage, calls, events, constants, errors, index. A pallet
// without storage keeps an empty optional, distinct from one whose storage has no entries.
Pallet readPallet(Reader& r) {
    Pallet p;
    p.name = r.text();
    if (r.optionTag("a pallet's storage")) {
        PalletStorage s;
        s.prefix = r.text();
        const std::size_t n = r.count(kMinEntry);
        s.entries.reserve(n);
        for (std::size_t i = 0; i < n; ++i) s.entries.push_back(readEntry(r));
        p.storage = std::move(s);
    }
    p.callType = r.optionalType("a pallet's calls");
    p.eventType = r.optionalType("a pallet's events");
    const std::size_t constants = r.count(kMinConstant);
    // Constants are walked but not stored, and nothing is reserved for them.
    for (std::size_t i = 0; i < constants; ++i) {
        r.skipBytes();  // name
        r.compact();    // type
        r.skipBytes();  // value
        r.skipTexts();
    }
    p.errorType = r.optionalType("a pallet's errors");
    p.index = r.u8();
    return p;
}

}  // namespace

const char* primitiveName(Primitive primitive) {
    static constexpr const char* names[] = {"bool", "char", "str",  "u8",  "u16",  "u32",  "u64", "u128",
                                            "u256", "i8",   "i16",  "i32", "i64",  "i128", "i256"};
    // The order of the names must match the Primitive enum, from bool at 0 to i256 at 14; a new
    // enum value needs its name at the same place.
    return names[static_cast<int>(primitive)];
}

const PortableType* RuntimeMetadata::type(TypeId id) const {
    // The first test keeps the access in range, the second confirms that the type at that position
    // really has this id. With ids 0, 1 and 5 in the list, id 5 fails the first test and is found
    // through the map at position 2.
    if (id < types.size() && types[id].id == id) return &types[id];
    const auto it = byId_.find(id);
    // The pointer leads into `types`, so it stops being valid when that vector reallocates or is
    // destroyed.
    return it == byId_.end() ? nullptr : &types[it->second];
}

// Stores positions rather than pointers, so the index still holds after the metadata is copied or
// moved.
void RuntimeMetadata::reindex() {
    byId_.clear();
    for (std::size_t i = 0; i < types.size(); ++i) {
        // Registries list their types densely by id; only the others need the map.
        if (types[i].id != i) byId_.try_emplace(types[i].id, i);
    }
}

RuntimeMetadata readPrefixedMetadata(ByteView bytes) {
    Reader r(bytes);
    const ByteView magic = r.raw(4);
    if (!std::equal(magic.begin(), magic.end(), kMagic.begin())) {
        throw FormatError("Runtime metadata does not begin with the magic \"meta\".");
    }
    RuntimeMetadata m;
    m.version = r.u8();
    // Other versions have a different layout, so the remaining bytes are neither read nor checked.
    if (m.version != 14) return m;

    const std::size_t typeCount = r.count(kMinType);
    m.types.reserve(typeCount);
    for (std::size_t i = 0; i < typeCount; ++i) m.types.push_back(readType(r));

    const std::size_t palletCount = r.count(kMinPallet);
    m.pallets.reserve(palletCount);
    for (std::size_t i = 0; i < palletCount; ++i) m.pallets.push_back(readPallet(r));

    m.extrinsic.type = r.compact();
    m.extrinsic.version = r.u8();
    const std::size_t extensions = r.count(kMinExtension);
    m.extrinsic.signedExtensions.reserve(extensions);
    for (std::size_t i = 0; i < extensions; ++i) {
        SignedExtension e;
        e.identifier = r.text();
        e.type = r.compact();
        e.additionalSigned = r.compact();
        m.extrinsic.signedExtensions.push_back(std::move(e));
    }
    m.runtimeType = r.compact();
    // Leftover bytes suggest that the layout was misread somewhere, so the whole result is
    // refused.
    if (r.remaining() != 0) {
        throw FormatError("Runtime metadata has " + std::to_string(r.remaining()) + " bytes after its end.");
    }
    // Must follow the filling of `types`; until then an id that is out of position would not be
    // found.
    m.reindex();
    return m;
}

}  // namespace nuv::predictions::metadata
