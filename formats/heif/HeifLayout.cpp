/*
 * Walks the nested boxes of a HEIF file and works out, without decoding a pixel, whether it lists
 * still pictures, whether it has a track and how big its largest grid tile is. boxesIn cuts a span
 * into boxes, Fields takes numbers out of a payload, and the read functions each fill their own
 * part of one Items. The maps are joined only after the whole meta box is read, so its children
 * may come in whatever order. Boxes are views into the caller's bytes, which must outlive them.
 */
#include "formats/heif/HeifLayout.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace greylab::formats::detail {
namespace {

// Packs four characters into the number Fields::read(4) gives for the same bytes: "grid" is
// 0x67726964. Going through uint8_t first keeps a character above 0x7F from spreading its sign
// over the higher bytes.
constexpr std::uint32_t fourCc(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// Reads big-endian fields from a box's payload; a read past its end leaves `ok` false and
// gives 0.
class Fields {
  public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint32_t read(int size) {
        // at_ stays within the bytes, so the subtraction cannot wrap.
        if (std::size_t(size) > bytes_.size() - at_) {
            ok_ = false;
            // Moving to the end makes later reads fail too, so loops over a count taken from the
            // file stop once they test ok().
            at_ = bytes_.size();
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < size; ++i) v = v << 8 | bytes_[at_++];
        return v;
    }
    // Stops at the end without touching ok_; the next read is what notices.
    void skip(std::size_t size) { at_ += std::min(size, bytes_.size() - at_); }
    std::span<const std::uint8_t> rest() const { return bytes_.subspan(at_); }
    bool ok() const { return ok_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

struct Box {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> payload;
};

// The boxes one after another in `bytes`, up to the first that does not fit.
std::vector<Box> boxesIn(std::span<const std::uint8_t> bytes) {
    std::vector<Box> boxes;
    while (bytes.size() >= 8) {
        Fields fields(bytes);
        std::uint64_t size = fields.read(4);
        const std::uint32_t type = fields.read(4);
        std::uint64_t header = 8;
        if (size == 1) {
            size = std::uint64_t(fields.read(4)) << 32 | fields.read(4);
            header = 16;
        } else if (size == 0) {
            // The box runs to the end of the span, so it is also the last one.
            size = bytes.size();
        }
        // The size counts the header: a 20-byte box with an 8-byte header has 12 bytes of payload.
        // Refusing a size below the header keeps that subtraction from wrapping and makes each
        // turn move on by at least 8 bytes.
        if (!fields.ok() || size < header || size > bytes.size()) break;
        boxes.push_back({type, bytes.subspan(std::size_t(header), std::size_t(size - header))});
        bytes = bytes.subspan(std::size_t(size));
    }
    return boxes;
}

std::optional<Box> childOf(const std::vector<Box>& boxes, std::uint32_t type) {
    for (const Box& box : boxes)
        if (box.type == type) return box;
    return std::nullopt;
}

// A full box's payload after its version and flags.
std::span<const std::uint8_t> fullBoxBody(const Box& box, int& version) {
    if (box.payload.size() < 4) {
        // Too short for a version and flags: the body is empty, so the caller's next read fails
        // whichever field width it picks for -1.
        version = -1;
        return {};
    }
    version = box.payload[0];
    return box.payload.subspan(4);
}

// What the meta box says of its items.
struct Items {
    std::uint32_t primary = 0;
    std::map<std::uint32_t, std::uint32_t> types;       // item → its type ('grid', 'av01', ...)
    std::map<std::uint32_t, std::uint64_t> pixels;      // item → width x height of its 'ispe'
    std::multimap<std::uint32_t, std::uint32_t> tiles;  // grid → the items it is made of
    std::multimap<std::uint32_t, std::uint32_t> auxiliaries;  // item → its alpha, depth, ...
};

void readPrimary(const Box& pitm, Items& items) {
    int version = 0;
    Fields fields(fullBoxBody(pitm, version));
    // Version 0 has 16-bit item ids, later versions 32-bit ones. A short box leaves 0.
    items.primary = fields.read(version == 0 ? 2 : 4);
}

void readItemTypes(const Box& iinf, Items& items) {
    int version = 0;
    Fields fields(fullBoxBody(iinf, version));
    fields.skip(version == 0 ? 2 : 4);  // the entry count: the boxes themselves tell
    for (const Box& infe : boxesIn(fields.rest())) {
        int entryVersion = 0;
        Fields entry(fullBoxBody(infe, entryVersion));
        // Entries before version 2 carry no four-character type; the -1 of a box too short for a
        // version is dropped here too.
        if (infe.type != fourCc("infe") || entryVersion < 2) continue;
        const std::uint32_t item = entry.read(entryVersion == 2 ? 2 : 4);
        entry.skip(2);  // protection index
        const std::uint32_t type = entry.read(4);
        if (entry.ok()) items.types[item] = type;
    }
}

void readReferences(const Box& iref, Items& items) {
    int version = 0;
    Fields all(fullBoxBody(iref, version));
    const int idSize = version == 0 ? 2 : 4;
    for (const Box& reference : boxesIn(all.rest())) {
        Fields fields(reference.payload);
        const std::uint32_t from = fields.read(idSize);
        const std::uint32_t count = fields.read(2);
        // The count comes from the file and may promise up to 65535 ids; ok() ends the loop where
        // the box does.
        for (std::uint32_t i = 0; i < count && fields.ok(); ++i) {
            const std::uint32_t to = fields.read(idSize);
            if (!fields.ok()) break;
            if (reference.type == fourCc("dimg")) items.tiles.emplace(from, to);
            // An 'auxl' reference points from the auxiliary to its picture, so it is stored the
            // other way round: from 3 to 1 becomes 1 → 3, and readHeifLayout can look it up by the
            // primary item.
            if (reference.type == fourCc("auxl")) items.auxiliaries.emplace(to, from);
        }
    }
}

// The 'ispe' of each item, through the property list and the items' associations with it.
void readSizes(const Box& iprp, Items& items) {
    const std::vector<Box> boxes = boxesIn(iprp.payload);
    const std::optional<Box> ipco = childOf(boxes, fourCc("ipco"));
    const std::optional<Box> ipma = childOf(boxes, fourCc("ipma"));
    if (!ipco || !ipma) return;
    const std::vector<Box> properties = boxesIn(ipco->payload);
    int version = 0;
    Fields fields(fullBoxBody(*ipma, version));
    // The lowest flag bit says whether an association takes two bytes or one. fullBoxBody drops
    // the flags, so they are read from the raw payload, once it is known to have them.
    const bool wideIndices = (ipma->payload.size() >= 4 && (ipma->payload[3] & 1) != 0);
    const std::uint32_t entries = fields.read(4);
    for (std::uint32_t e = 0; e < entries && fields.ok(); ++e) {
        const std::uint32_t item = fields.read(version < 1 ? 2 : 4);
        const std::uint32_t count = fields.read(1);
        for (std::uint32_t a = 0; a < count && fields.ok(); ++a) {
            // The top bit marks a property as essential and is masked off; the rest is an index
            // counted from 1, so 0x83 gives 3, which is properties[2]. Index 0 stands for no
            // property.
            const std::uint32_t index =
                wideIndices ? fields.read(2) & 0x7FFF : fields.read(1) & 0x7F;
            if (!fields.ok() || index == 0 || index > properties.size()) continue;
            const Box& property = properties[index - 1];
            if (property.type != fourCc("ispe")) continue;
            int ispeVersion = 0;
            Fields size(fullBoxBody(property, ispeVersion));
            const std::uint64_t width = size.read(4);
            const std::uint64_t height = size.read(4);
            // Both sides fit 32 bits, so the product fits 64. With several sizes for one item the
            // last one stays.
            if (size.ok()) items.pixels[item] = width * height;
        }
    }
}

// The largest tile of `item` when it is a grid.
std::uint64_t largestTile(const Items& items, std::uint32_t item) {
    const auto type = items.types.find(item);
    // Other derived items have 'dimg' references too, so the type decides whether the linked items
    // are tiles.
    if (type == items.types.end() || type->second != fourCc("grid")) return 0;
    std::uint64_t largest = 0;
    const auto [first, last] = items.tiles.equal_range(item);
    for (auto tile = first; tile != last; ++tile) {
        const auto pixels = items.pixels.find(tile->second);
        // A tile without a recorded size is passed over; if none has one, the result is 0, as for
        // an item that is no grid.
        if (pixels != items.pixels.end()) largest = std::max(largest, pixels->second);
    }
    return largest;
}

// Whether the file type box names a brand of image sequences.
bool namesSequence(const Box& ftyp) {
    // 'ftyp' has no version and flags: the major brand comes first, then the minor version, then
    // the compatible brands up to the end.
    Fields fields(ftyp.payload);
    std::vector<std::uint32_t> brands = {fields.read(4)};
    fields.skip(4);  // the minor version
    while (fields.rest().size() >= 4) brands.push_back(fields.read(4));
    return std::ranges::any_of(brands, [](std::uint32_t brand) {
        return brand == fourCc("msf1") || brand == fourCc("avis") || brand == fourCc("hevs");
    });
}

Items itemsOf(const Box& meta) {
    int version = 0;
    Items items;
    for (const Box& box : boxesIn(fullBoxBody(meta, version))) {
        if (box.type == fourCc("pitm")) readPrimary(box, items);
        if (box.type == fourCc("iinf")) readItemTypes(box, items);
        if (box.type == fourCc("iref")) readReferences(box, items);
        if (box.type == fourCc("iprp")) readSizes(box, items);
    }
    return items;
}

}  // namespace

HeifLayout readHeifLayout(std::span<const std::uint8_t> file) {
    HeifLayout layout;
    std::optional<Box> meta;
    for (const Box& box : boxesIn(file)) {
        if (box.type == fourCc("ftyp") && namesSequence(box)) layout.hasTrack = true;
        if (box.type == fourCc("moov")) layout.hasTrack = true;
        if (box.type == fourCc("meta")) meta = box;
    }
    if (!meta) return layout;
    layout.hasStillPictures = true;
    const Items items = itemsOf(*meta);
    layout.largestTilePixels = largestTile(items, items.primary);
    // Depth counts here as well as alpha, since Items does not keep the kind of an auxiliary. With
    // 512 x 512 tiles in the primary picture and 256 x 256 in an auxiliary the result stays
    // 262144.
    const auto [first, last] = items.auxiliaries.equal_range(items.primary);
    for (auto auxiliary = first; auxiliary != last; ++auxiliary)
        layout.largestTilePixels =
            std::max(layout.largestTilePixels, largestTile(items, auxiliary->second));
    return layout;
}

}  // namespace greylab::formats::detail
