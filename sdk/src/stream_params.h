// The stand-in's parameter objects of live transcoding and public streams:
// every setter journaled with deep copies, the values kept for the engine to
// copy during a start or update, and counts of objects made and released.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "standin.h"
#include "use_counters.h"

namespace standin {

// What an engine copies out of a transcoder parameter object.
struct TranscoderValues {
  int id = 0;  // the object's serial number, as its journal entries name it
  std::string room_id;
  tavrortc::TranscoderVideoParam video;
};

// What an engine copies out of a public-stream parameter object.
struct PublicStreamValues {
  int id = 0;
  std::string room_id;
  tavrortc::PublicStreamVideoParam video;
};

// Parameter objects of one kind, over the process; a use after release is
// any other call on, or engine use of, a released object.
using ParamCounts = UseCounts;

enum class ParamKind { kTranscoder = 0, kPublicStream = 1 };
PELMORA_RTC_API ParamCounts paramCounts(ParamKind kind);
PELMORA_RTC_API void resetParamCounts();

// The values of param, or false (counted) when it was released; null gives false.
bool transcoderValues(tavrortc::ITranscoderParam* param, TranscoderValues* out);
bool publicStreamValues(tavrortc::IPublicStreamParam* param, PublicStreamValues* out);
// The journal's name of a parameter object: its serial number, or null.
json paramId(tavrortc::ITranscoderParam* param);
json paramId(tavrortc::IPublicStreamParam* param);

}  // namespace standin
