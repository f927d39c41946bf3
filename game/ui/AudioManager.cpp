/*
 * Reads named sounds from the layout, gives each its own SoundPlayer when the manager is created,
 * and starts or stops those players by name. Configure has to fill `sounds` before OnCreate runs,
 * since the players are made there. Sustain records deadlines in `held`, and OnFrame stops the
 * sounds whose deadline has passed.
 */
#include "game/ui/AudioManager.h"

#include <algorithm>

#include "engine/audio/AudioClips.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/time/Clock.h"
#include "engine/widgets/Button.h"

void AudioManager::Configure(const LayoutProps& p) {
    const nlohmann::json* list = p.Raw("sounds");
    // A layout without the key keeps the present list, while an empty list clears it.
    if (!list) return;
    if (!list->is_array()) p.Fail("sounds", "must be a list of sounds, not " + JsonKind(*list));
    sounds.clear();
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object()) p.Fail("sounds", "each sound must be an object, not " + JsonKind(entry));
        LayoutProps e(entry, "Sound");
        Sound s;
        s.name = e.String("name", "");
        // The clip defaults to the name, so {"name": "Win"} alone looks for the clip "Win".
        s.clipName = e.String("clip", s.name);
        if (s.name.empty()) p.Fail("sounds", "a sound needs a \"name\"");
        s.mixerGroup = e.Enum("group", s.mixerGroup,
                              {{AudioMixer::MUSIC_GROUP, std::string(AudioMixer::MUSIC_GROUP)},
                               {AudioMixer::EFFECTS_GROUP, std::string(AudioMixer::EFFECTS_GROUP)}});
        s.volume = e.Number("volume", s.volume);
        if (s.volume < 0 || s.volume > 1) p.Fail("sounds", "\"" + s.name + "\": volume must be between 0 and 1");
        s.pitch = e.Number("pitch", s.pitch);
        // Written as a negation so that NaN fails too.
        if (!(s.pitch > 0)) p.Fail("sounds", "\"" + s.name + "\": pitch must be above 0");
        s.loop = e.Bool("loop", s.loop);
        // Has to follow all the reads above: a property not yet read would be reported as unknown.
        if (auto unread = e.Unread(); !unread.empty())
            p.Fail("sounds", "\"" + s.name + "\": unknown property \"" + unread.front() + "\"");
        sounds.push_back(std::move(s));
    }
}

void AudioManager::OnCreate() {
    for (Sound& s : sounds) {
        // A clip already set on the entry wins over the lookup by name.
        if (!s.clip) s.clip = AudioClips::Get().Find(s.clipName.empty() ? s.name : s.clipName);
        if (!s.clip) LOG_WARN("audio: the sound \"{}\" has no clip \"{}\"; it stays silent", s.name, s.clipName);
        auto* player = Owner()->AddComponent<SoundPlayer>();
        player->clip = s.clip;
        player->volume = s.volume;
        player->pitch = s.pitch;
        player->loop = s.loop;
        player->mixerGroup = s.mixerGroup;
        player->mixer = mixer;
        s.source = player;
    }
    if (!Find(WIN)) LOG_ERROR("audio: no sound is named \"{}\"; a winning card will be silent", WIN);
    subs.Add(Button::AnyPress(), this, [this](Button&) { Play(CLICK); });
}

void AudioManager::OnDestroy() { subs.Clear(); }

const Sound* AudioManager::Find(const std::string& name) const {
    auto it = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; });
    return it == sounds.end() ? nullptr : &*it;
}

Sound* AudioManager::FindEntry(const std::string& name) { return const_cast<Sound*>(Find(name)); }

void AudioManager::Play(const std::string& name) {
    if (Sound* s = FindEntry(name); s && s->source) s->source->Play();
}

void AudioManager::Stop(const std::string& name) {
    if (Sound* s = FindEntry(name); s && s->source) s->source->Stop();
    // Forgets the deadline as well; otherwise an old one could cut off a sound that Play starts
    // again later.
    std::erase_if(held, [&](const Held& h) { return h.name == name; });
}

bool AudioManager::IsPlaying(const std::string& name) const {
    const Sound* s = Find(name);
    return s && s->source && s->source->IsPlaying();
}

void AudioManager::Sustain(const std::string& name, double seconds) {
    const double until = Time().time + seconds;
    auto it = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.name == name; });
    if (it != held.end()) {
        // A later call can only extend the time: 2 seconds asked at time 10 last until 12, and 0.5
        // seconds asked at 11 leave it at 12.
        it->until = std::max(it->until, until);
    } else {
        held.push_back(Held{name, until});
    }
    // A sound that has ended by itself before its deadline is started again by the next call.
    if (!IsPlaying(name)) Play(name);
}

void AudioManager::OnFrame(float) {
    const double now = Time().time;
    // The index stays put after an erase, because the next entry has moved into its place.
    for (size_t i = 0; i < held.size();) {
        if (held[i].until <= now) {
            // Copied first, since the erase overwrites or destroys the string that the lookup
            // below needs.
            const std::string name = held[i].name;
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            if (Sound* s = FindEntry(name); s && s->source) s->source->Stop();
        } else {
            ++i;
        }
    }
}
