#pragma once
// The player's own folders, as the desktop names them (XDG user dirs).
#include <string>

namespace bw {

// The pictures folder: $XDG_PICTURES_DIR, else XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), else ~/Pictures.
// Only absolute folders and ones below "$HOME/" are taken, as the desktop
// writes them. Empty when there is no home folder. Not created here.
std::string userPicturesFolder();

// The value of `key` in a user-dirs.dirs text (lines KEY="VALUE", "$HOME/"
// standing for `home`); empty when it is missing or not a usable folder.
std::string userDirFrom(const std::string& dirsText, const std::string& key, const std::string& home);

}  // namespace bw
