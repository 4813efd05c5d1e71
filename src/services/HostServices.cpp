/*
 * Answers each host request with a log line, and passes a page to open on to the engine as well.
 */
#include "services/HostServices.h"

#include "engine/app/Engine.h"
#include "engine/log/Log.h"

namespace bw::HostServices {

void showNativeAd() { Log::info("host: native advertisement may be shown"); }

void showInterstitialThenLoading() {
  Log::info("host: full-screen advertisement if ready, then loading panel and native advertisement");
}

void showInterstitial() { Log::info("host: full-screen advertisement may be shown"); }

bool loadingImageIsBlack() { return true; }

void openUrl(const std::string& url) {
  Log::info("host: open " + url);
  // With no engine running, the log line is all that happens.
  if (Engine* engine = Engine::currentOrNull()) engine->openUrl(url);
}

}  // namespace bw::HostServices
