// Gene groups walked in position order with done flags.
//
// Provides GroupWalk, the one gene-group walk of the crossovers that leave
// the gene IDs as they are (cxcoin, mixpick, cxflat):
//   - GroupWalk(geneId, Lind): built once per call over cx::GeneGroups (the
//     IDs are only read); a group is found through its member list, without
//     scanning the row;
//   - new_flags() / clear(flags): the done flags of one offspring, one per
//     gene group (a group is always settled whole, so one flag per group says
//     what one flag per position would);
//   - step(j, flags, event, take, keep): position j of the walk.  Nothing
//     happens when j's group is done.  Otherwise event() makes the draw(s)
//     and decides: on an event take(p) runs for every member p of j's group,
//     positions before j included, and the group becomes done; without one
//     keep(j) runs for position j alone and the group stays open, so a later
//     event of the group overwrites what keep() wrote;
//   - walk(flags, event, take, keep): step() for j = 0 .. Lind - 1.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "_genegroups.hpp"

namespace mvx {

class GroupWalk {
public:
    using Flags = std::vector<unsigned char>;

    GroupWalk(const int32_t* geneId, int Lind) : groups_(cx::GeneGroups::of(geneId, Lind)) {}

    Flags new_flags() const { return Flags(groups_.count(), 0); }
    static void clear(Flags& done) { std::fill(done.begin(), done.end(), 0); }

    template <typename Event, typename Take, typename Keep>
    inline void step(size_t j, Flags& done, Event&& event, Take&& take, Keep&& keep) const {
        const size_t g = groups_.group_of(j);
        if (done[g]) return;
        if (event()) {
            for (const int32_t* p = groups_.begin(g); p != groups_.end(g); ++p) take(static_cast<size_t>(*p));
            done[g] = 1;
        } else {
            keep(j);
        }
    }

    template <typename Event, typename Take, typename Keep>
    inline void walk(Flags& done, Event&& event, Take&& take, Keep&& keep) const {
        for (size_t j = 0; j < groups_.genes(); ++j) step(j, done, event, take, keep);
    }

private:
    cx::GeneGroups groups_;
};

}  // namespace mvx
