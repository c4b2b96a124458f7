// The methods of pmRTCRoom in the order they are defined.
#pragma once

#include <cstddef>

// The names are plain strings, so the compiler does not notice one that is misspelled or left out.
// A method added, removed or moved among the definitions needs the same change here.
inline constexpr const char* kRoomMethodOrder[] = {
    "getRoomId",
    "destroy",
    "joinRoom",
    "leaveRoom",
    "setUserVisibility",
    "setMultiDeviceAVSync",
    "updateToken",
    "setRemoteVideoConfig",
    "publishStream",
    "unpublishStream",
    "publishScreen",
    "unpublishScreen",
    "subscribeStream",
    "unsubscribeStream",
    "subscribeScreen",
    "unsubscribeScreen",
    "pauseAllSubscribedStream",
    "resumeAllSubscribedStream",
    "sendUserMessage",
    "sendUserBinaryMessage",
    "sendRoomMessage",
    "sendRoomBinaryMessage",
    "startForwardStreamToRooms",
    "updateForwardStreamToRooms",
    "stopForwardStreamToRooms",
    "pauseForwardStreamToAllRooms",
    "resumeForwardStreamToAllRooms",
    "enableRangeAudio",
    "updateReceiveRange",
    "updateRangePosition",
    "registerRangeAudioObserver",
    "setAttenuationModel",
    "enableSpatialAudio",
    "updateSpatialPosition",
    "updateSelfOrientation",
    "disableRemoteOrientation",
};
// Computed from the array, so it follows edits to the list: 36 pointers of 8 bytes give 288 / 8 =
// 36. This works on the array itself, not on a pointer to it.
inline constexpr size_t kRoomMethodOrderCount =
    sizeof(kRoomMethodOrder) / sizeof(kRoomMethodOrder[0]);
