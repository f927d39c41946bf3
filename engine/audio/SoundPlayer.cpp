/*
 * Starts one voice on a mixer and remembers which mixer it went to, so that later stops and volume
 * changes reach that one. Playing also enlists the mixer with the scene's AudioSystem, which
 * updates it from an Animate hook. Hiding or destroying the player stops the voice.
 */
#include "engine/audio/SoundPlayer.h"

#include <algorithm>

#include "engine/audio/AudioClips.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

void SoundPlayer::Configure(const LayoutProps& p) {
    clipName = p.String("clip", clipName);
    volume = p.Number("volume", volume);
    if (volume < 0 || volume > 1) p.Fail("volume", "must be between 0 and 1");
    pitch = p.Number("pitch", pitch);
    // Written as a negated test so that NaN is refused too.
    if (!(pitch > 0)) p.Fail("pitch", "must be above 0");
    loop = p.Bool("loop", loop);
    mixerGroup = p.Enum("group", mixerGroup,
                        {{AudioMixer::MUSIC_GROUP, std::string(AudioMixer::MUSIC_GROUP)},
                         {AudioMixer::EFFECTS_GROUP, std::string(AudioMixer::EFFECTS_GROUP)}});
    playOnShow = p.Bool("playOnShow", playOnShow);
}

// An assigned clip wins over clipName, and a clip found by name is kept for later plays.
void SoundPlayer::Play() {
    if (!clip && !clipName.empty()) {
        clip = AudioClips::Get().Find(clipName);
        if (!clip) LOG_WARN("audio: \"{}\" has no sound named \"{}\"", Owner()->Path(), clipName);
    }
    if (!clip) return;
    Stop();
    AudioMixer& m = Mixer();
    AudioSystem::Of(GetScene()).Track(&m);
    voice = m.Play(clip, mixerGroup, volume, pitch, loop);
    // Remembered because the mixer field or the shared mixer may change before Stop; voice 0 means
    // nothing started.
    playingOn = voice ? &m : nullptr;
}

void SoundPlayer::Stop() {
    if (voice && playingOn) playingOn->Stop(voice);
    voice = 0;
    playingOn = nullptr;
}

bool SoundPlayer::IsPlaying() const { return voice && playingOn && playingOn->IsPlaying(voice); }

void SoundPlayer::SetVolume(float v) {
    volume = v;
    if (voice && playingOn) playingOn->SetVolume(voice, v);
}

void SoundPlayer::OnShow() {
    if (playOnShow) Play();
}

void SoundPlayer::OnHide() { Stop(); }
void SoundPlayer::OnDestroy() { Stop(); }

AudioSystem& AudioSystem::Of(Scene& scene) {
    if (auto* s = scene.Root().GetComponent<AudioSystem>()) return *s;
    return *scene.Root().AddComponent<AudioSystem>();
}

void AudioSystem::Track(AudioMixer* mixer) {
    // A mixer listed twice would be stepped twice a frame, running its time at double speed.
    if (mixer && std::find(mixers.begin(), mixers.end(), mixer) == mixers.end()) mixers.push_back(mixer);
}

void AudioSystem::OnCreate() {
    // The hook captures this, so OnDestroy has to remove it.
    hook = GetScene().AddHook(Scene::Stage::Animate, [this](float dt) {
        for (AudioMixer* m : mixers) m->Update(dt);
    });
}

void AudioSystem::OnDestroy() { GetScene().RemoveHook(hook); }
