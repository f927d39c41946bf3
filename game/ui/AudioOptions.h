#pragma once
// The volume panel: one slider per mixer group. Moving a slider sets its
// group's level at once, as multiplier x log10(position) decibels (1 is
// 0 dB, 0.5 about -12 dB, 0.1 -40 dB; 0 is the mixer's lowest level,
// silence). The positions are kept in the device settings under
// "MusicVolume" and "EffectsVolume", written each time the panel is hidden;
// the sliders show the kept positions each time it is shown. A device that
// kept nothing plays at full volume.
//
// Layouts ("AudioOptions"): "music", "effects" (child paths of the two
// Sliders, default "MusicSlider" and "EffectsSlider"), "multiplier" (40).
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class AudioMixer;
class DeviceSettings;
class LayoutProps;
class Slider;

class AudioOptions : public Component {
public:
    static constexpr const char* MUSIC_KEY = "MusicVolume";      // device settings keys (and the mixer's parameters)
    static constexpr const char* EFFECTS_KEY = "EffectsVolume";
    static constexpr float DEFAULT_POSITION = 1;                  // a key never stored: full volume

    std::string musicPath = "MusicSlider";
    std::string effectsPath = "EffectsSlider";
    float multiplier = 40;
    AudioMixer* audioMixer = nullptr;                             // null: AudioMixer::Shared()
    DeviceSettings* settings = nullptr;                           // null: DeviceSettings::Shared()
    Fresh<Slider*> musicSlider{nullptr};
    Fresh<Slider*> effectsSlider{nullptr};

    void MusicVolume(float sliderValue);                          // the music group's level from a position
    void EffectsVolume(float sliderValue);

    // Decibels of a slider position: multiplier x log10(position), never
    // below the mixer's lowest level (0 and anything below gives it).
    static float Level(float position, float multiplier = 40);
    static float StoredPosition(const DeviceSettings& settings, const char* key);  // clamped to 0..1; DEFAULT_POSITION when absent
    // Start-up: the kept positions onto the mixer (the start-up chain logs the step around it).
    static void SetupSound(const DeviceSettings& settings, AudioMixer& mixer);

    void Configure(const LayoutProps& p);
    void OnCreate() override;                                     // finds the sliders, listens, shows the kept positions
    void OnShow() override;                                       // the kept positions again
    void OnHide() override;                                       // keeps both positions (and writes the settings file)
    void OnDestroy() override;

private:
    AudioMixer& Mixer() const;
    DeviceSettings& Settings() const;
    void ShowStored();
    Subscriptions subs;
};
