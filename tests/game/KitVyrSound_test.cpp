/*
 * Runs the sound helpers and matches the recorded audio events with what each call should have
 * produced. State that is not checked through events, such as whether music is there and how loud
 * it is, is read back through the helpers themselves.
 */
#include <string>

#include "KitFixture.h"
#include "app/Globals.h"
#include "kit/VyrSound.h"

using tavolin::VyrSound;

namespace gametest {
namespace {

class VyrSoundTest : public KitTest {};

// The defaults the scenes rely on: a one-argument play neither loops nor
// (for music) throws its data away when stopped.
TEST_F(VyrSoundTest, ShortFormsDoNotLoopAndStopKeepsTheMusic) {
    audio.clear();
    const unsigned int id = VyrSound::playEffect("Awesome.ogg");
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(heard("effect \"Awesome.ogg\" loop=0 id=" + std::to_string(id)));
    VyrSound::playEffect("Awesome.ogg", true);
    EXPECT_TRUE(heard("effect \"Awesome.ogg\" loop=1"));
    VyrSound::stopEffect(id);
    EXPECT_TRUE(heard("stop effect " + std::to_string(id)));

    VyrSound::playMusic("BG.ogg");
    EXPECT_TRUE(heard("music \"BG.ogg\" loop=0"));
    EXPECT_TRUE(VyrSound::checkPlayMusic());
    VyrSound::stopMusic();
    EXPECT_TRUE(heard("stop music release=0"));
    // A plain stop keeps the music's data, so checkPlayMusic still answers true here; the later
    // stop with true turns it false.
    EXPECT_TRUE(VyrSound::checkPlayMusic());
    VyrSound::stopMusic(true);
    EXPECT_FALSE(VyrSound::checkPlayMusic());
}

TEST_F(VyrSoundTest, PlaysWhateverTheSoundFlagSays) {
    sound_flag = 0;  // muting is the volumes' job, not the helpers'
    audio.clear();
    EXPECT_NE(VyrSound::playEffect("Awesome.ogg"), 0u);
    EXPECT_TRUE(heard("effect \"Awesome.ogg\""));
    VyrSound::applyEffectsVolume(0.f);
    VyrSound::applyMusicVolume(0.5f);
    EXPECT_EQ(VyrSound::fetchEffectsVolume(), 0.f);
    EXPECT_EQ(VyrSound::fetchMusicVolume(), 0.5f);
}

TEST_F(VyrSoundTest, UnknownIdsAndMissingFilesAreHarmless) {
    VyrSound::stopEffect(0);
    VyrSound::pauseEffect(12345);
    VyrSound::resumeEffect(12345);
    // A missing file still yields a nonzero id, so the id does not tell a caller whether the sound
    // was found.
    EXPECT_NE(VyrSound::playEffect("no_such_sound.ogg"), 0u);
    VyrSound::playMusic("no_such_music.ogg", true);
    frames(2);
}

}  // namespace
}  // namespace gametest
