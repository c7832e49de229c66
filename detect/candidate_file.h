// A clip's candidates as a text file, so that the path decision can be replayed without
// the video:
//
//   frames,N[,RATE]
//   frame,x,y,diameter,length,angle,extent,solidity,motion,surround,ring,score,blue,green,red,source,outer
//   12,301.5,88.25,24,31.5,0.52,21,0.97,241.2,0.05,255,0.9,30,120,200,foreground,0
//
// RATE is the clip's frames a second, left out where it is unknown (and read as 0).
// `ring` and `outer` hold the eighths of the ring and the outer ring in four bits each, as
// decimal numbers. A file without `outer` (its header ending at `source`) is read with the
// outer ring unknown.
//
// one row per candidate, frames counted from 0 and below N, in any order; `source` is
// foreground, followed, appearance or learned.
#pragma once

#include "detect/ball_candidate.h"

#include <istream>
#include <ostream>
#include <stdexcept>

namespace bt {

// A candidate file that cannot be read; the message names the line.
class CandidateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes every candidate of `clip`, frame by frame.
void writeCandidateFile(std::ostream& out, const ClipCandidates& clip);

// Reads a file written by writeCandidateFile (or by hand). Throws CandidateFileError.
ClipCandidates readCandidateFile(std::istream& in);

} // namespace bt
