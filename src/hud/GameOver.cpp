/*
 * Every enabling writes the log line first, then requests the interstitial.
 */
#include "hud/GameOver.h"

#include "engine/log/Log.h"
#include "services/HostServices.h"

namespace bw {

BW_REFLECT(GameOver, Component)

void GameOver::onEnable() {
  Log::info("游戏结束");
  HostServices::showInterstitial();
}

}  // namespace bw
