/*
 * Plays each embedded sound once, without looping, on the player the caller supplies.
 */
#include "alerts/sounds.hpp"

namespace qivra {

void PlayAlarmSound(SoundPlayer& player) { player.PlaySoundBytes(AlarmSound(), false); }
void PlayRefreshSound(SoundPlayer& player) { player.PlaySoundBytes(RefreshSound(), false); }
void PlayPopupSound(SoundPlayer& player) { player.PlaySoundBytes(PopupSound(), false); }

}  // namespace qivra
