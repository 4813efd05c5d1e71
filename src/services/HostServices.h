#pragma once
// The host's services: advertisements, the loading overlay, the quit dialog
// and outside pages. On Android these are calls into the host activity; the
// desktop program has no host, so each call is written to the debug log and
// does nothing else. Nothing in the game depends on what the host does.
#include <string>

namespace bw {

namespace HostServices {

// A native advertisement may be shown (pausing, resuming, saving).
void showNativeAd();
// Leaving a map: a full-screen advertisement if one is ready, then the
// loading panel and a native advertisement.
void showInterstitialThenLoading();
// A full-screen advertisement may be shown (the game-over panel).
void showInterstitial();
// Whether the loading picture is to be tinted black (else white).
bool loadingImageIsBlack();
// Opens an outside page (store page, community page).
void openUrl(const std::string& url);

}  // namespace HostServices

}  // namespace bw
