/*
 * Turns the positions of two sliders into mixer levels and keeps the positions in the device
 * settings. SetupSound applies the stored positions without a panel; on a panel, slider notices go
 * to MusicVolume and EffectsVolume, and OnHide writes the positions back. Positions are stored
 * rather than decibels, so each stored value passes through StoredPosition and then Level.
 */
#include "game/ui/AudioOptions.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Slider.h"
#include "game/ui/DeviceSettings.h"

float AudioOptions::Level(float position, float multiplier) {
    // The negated test sends NaN here too.
    if (!(position > 0)) return AudioMixer::MIN_DB;  // log10(0) has no value: the lowest level is silence
    return std::max(AudioMixer::SliderToDecibels(position, multiplier), AudioMixer::MIN_DB);
}

float AudioOptions::StoredPosition(const DeviceSettings& settings, const char* key) {
    if (!settings.HasKey(key)) return DEFAULT_POSITION;
    const float v = settings.GetFloat(key, DEFAULT_POSITION);
    // A stored 1.7 becomes 1. NaN would pass through clamp unchanged, so values that are not
    // finite give the default instead.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : DEFAULT_POSITION;
}

void AudioOptions::SetupSound(const DeviceSettings& settings, AudioMixer& mixer) {
    // Being static, this has no layout to read a multiplier from and uses Level's default.
    mixer.SetFloat(AudioMixer::MUSIC_VOLUME, Level(StoredPosition(settings, MUSIC_KEY)));
    mixer.SetFloat(AudioMixer::EFFECTS_VOLUME, Level(StoredPosition(settings, EFFECTS_KEY)));
}

AudioMixer& AudioOptions::Mixer() const { return audioMixer ? *audioMixer : AudioMixer::Shared(); }
DeviceSettings& AudioOptions::Settings() const { return settings ? *settings : DeviceSettings::Shared(); }

void AudioOptions::Configure(const LayoutProps& p) {
    musicPath = p.String("music", musicPath);
    effectsPath = p.String("effects", effectsPath);
    multiplier = p.Number("multiplier", multiplier);
    if (!(multiplier > 0)) p.Fail("multiplier", "must be above 0");
}

void AudioOptions::MusicVolume(float sliderValue) {
    Mixer().SetFloat(AudioMixer::MUSIC_VOLUME, Level(sliderValue, multiplier));
}

void AudioOptions::EffectsVolume(float sliderValue) {
    Mixer().SetFloat(AudioMixer::EFFECTS_VOLUME, Level(sliderValue, multiplier));
}

void AudioOptions::OnCreate() {
    auto find = [this](const std::string& path) -> Slider* {
        Object* o = Find(path);
        Slider* s = o ? o->GetComponent<Slider>() : nullptr;
        // A missing slider is only logged: its pointer stays null, the uses below test for that,
        // and the other slider still works.
        if (!s) LOG_WARN("audio: {} has no slider at \"{}\"", Owner()->Path(), path);
        return s;
    };
    musicSlider = find(musicPath);
    effectsSlider = find(effectsPath);
    if (musicSlider) subs.Add(musicSlider->onValueChanged, this, &AudioOptions::MusicVolume);
    if (effectsSlider) subs.Add(effectsSlider->onValueChanged, this, &AudioOptions::EffectsVolume);
    ShowStored();
}

void AudioOptions::OnShow() { ShowStored(); }

void AudioOptions::ShowStored() {
    // Set without the notice, then applied here: a slider already at the kept
    // position would not notify, and the mixer must hear it anyway.
    const DeviceSettings& kept = Settings();
    if (musicSlider) {
        musicSlider->SetValueWithoutNotify(StoredPosition(kept, MUSIC_KEY));
        // Reads the position back from the slider, so the level matches what the slider shows even
        // if it adjusted the value.
        MusicVolume(musicSlider->Value());
    }
    if (effectsSlider) {
        effectsSlider->SetValueWithoutNotify(StoredPosition(kept, EFFECTS_KEY));
        EffectsVolume(effectsSlider->Value());
    }
}

void AudioOptions::OnHide() {
    DeviceSettings& kept = Settings();
    // A slider that was not found leaves its stored position untouched.
    if (musicSlider) kept.SetFloat(MUSIC_KEY, musicSlider->Value());
    if (effectsSlider) kept.SetFloat(EFFECTS_KEY, effectsSlider->Value());
    // Settings without a path keep the positions in memory only.
    if (!kept.Path().empty()) kept.Save();
}

void AudioOptions::OnDestroy() { subs.Clear(); }
