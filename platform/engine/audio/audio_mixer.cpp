/*
 * Mixes the playing clips into stereo blocks and hands each block to the sinks, moving a frame
 * counter that follows the player's real time since start. Calls that change what is heard catch
 * up first, so frames already due are mixed with the old state. Each voice keeps its place as a
 * whole source frame and an integer remainder, so rate conversion gathers no rounding error over
 * time.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/audio/audio_sink.h"
#include "engine/player.h"

namespace engine {
namespace {
// Frames mixed at once: the buffer stays small however long a frame was.
constexpr int64_t kBlockFrames = 1024;
// Frames skipped at once without sinks, so that frames x rate stays in range.
constexpr int64_t kSkipFrames = int64_t{1} << 20;
}  // namespace

AudioMixer* AudioMixer::Current() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<AudioMixer>() : nullptr;
}

int64_t AudioMixer::FrameAt(double seconds) {
  // Written this way round so that NaN also gives 0. Half a second gives frame 24,000.
  if (!(seconds > 0)) return 0;
  return std::llround(seconds * kSampleRate);
}

float AudioMixer::Clamp01(float v) { return v >= 0 ? std::min(v, 1.f) : 0.f; }  // NaN reads as 0

void AudioMixer::CatchUp() {
  if (Player* player = Player::CurrentOrNull()) AdvanceTo(FrameAt(player->time().realTimeSinceStart));
}

AudioMixer::VoiceId AudioMixer::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  // An empty clip is refused here because wrapping a looped voice divides by the clip's length.
  if (!clip || clip->samples() <= 0) return 0;
  CatchUp();
  const VoiceId id = nextId_++;
  voices_.push_back(Voice{id, std::move(clip), Clamp01(volume), loop});
  return id;
}

void AudioMixer::Stop(VoiceId voice) {
  CatchUp();
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopAll() {
  CatchUp();
  voices_.clear();
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
  CatchUp();
  for (auto& v : voices_)
    if (v.id == voice) v.volume = Clamp01(volume);
}

// Tells the state at the last advance: unlike the calls that change a voice, it does not catch up
// first.
bool AudioMixer::IsPlaying(VoiceId voice) const {
  return voice != 0 && std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::SetMasterVolume(float volume) {
  CatchUp();
  master_ = Clamp01(volume);
}

void AudioMixer::AddSink(AudioSink* sink) {
  // A sink listed twice would receive each block twice.
  if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void AudioMixer::RemoveSink(AudioSink* sink) { std::erase(sinks_, sink); }

void AudioMixer::RunPhase() { CatchUp(); }

void AudioMixer::AdvanceTo(int64_t frame) {
  while (position_ < frame) {
    if (sinks_.empty()) {
      const int64_t n = std::min(frame - position_, kSkipFrames);
      // The predicate moves a voice on while testing it. erase_if calls it once per voice, so none
      // advances twice.
      std::erase_if(voices_, [n](Voice& v) { return !Skip(v, n); });
      position_ += n;
      continue;
    }
    // If 2,500 frames are due, the blocks are 1,024, 1,024 and 452. The buffer keeps its full size
    // and the span covers the part in use.
    const int64_t n = std::min(frame - position_, kBlockFrames);
    buffer_.resize(static_cast<size_t>(kBlockFrames * kChannels));
    std::span<float> out(buffer_.data(), static_cast<size_t>(n * kChannels));
    Mix(out, n);
    position_ += n;
    // A sink may remove itself (or another) while it writes.
    writing_.assign(sinks_.begin(), sinks_.end());
    // Walks the copy, so a change to sinks_ cannot upset the loop, and looks in sinks_ again
    // before each call, because a sink removed by an earlier one may no longer exist.
    for (AudioSink* sink : writing_)
      if (std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end()) sink->Write(out);
  }
}

void AudioMixer::Mix(std::span<float> out, int64_t frames) {
  std::fill(out.begin(), out.end(), 0.f);
  // A voice that ends within the block is dropped, but what it added stays in the mix. The sums
  // are not clamped, so several loud voices can pass 1.
  std::erase_if(voices_, [&](Voice& v) { return !MixVoice(v, v.volume * master_, out.data(), frames); });
}

// Moves the voice on by `frames` output frames; false once a clip that does
// not loop has ended.
bool AudioMixer::Skip(Voice& voice, int64_t frames) {
  // For a 44,100 Hz clip at its start, 1,024 frames give a total of 45,158,400, which is 940
  // source frames and a remainder of 38,400. MixVoice reaches the same place one frame at a time.
  const int64_t total = voice.remainder + frames * voice.clip->frequency();
  voice.index += total / kSampleRate;
  voice.remainder = total % kSampleRate;
  const int64_t length = voice.clip->samples();
  if (voice.index < length) return true;
  if (!voice.loop) return false;
  voice.index %= length;
  return true;
}

bool AudioMixer::MixVoice(Voice& voice, float gain, float* out, int64_t frames) {
  const AudioClip& clip = *voice.clip;
  const float* data = clip.data().data();
  const int channels = clip.channels();
  const int64_t length = clip.samples();
  const int64_t rate = clip.frequency();
  // For mono the right side reads the same sample as the left.
  const int right = channels > 1 ? 1 : 0;
  for (int64_t i = 0; i < frames; ++i) {
    const float* a = data + voice.index * channels;
    float left = a[0], rightSample = a[right];
    if (voice.remainder != 0) {
      // Between this source frame and the next (the first again for a loop,
      // silence after the end).
      const int64_t next = voice.index + 1 < length ? voice.index + 1 : (voice.loop ? 0 : -1);
      const float nl = next >= 0 ? data[next * channels] : 0.f;
      const float nr = next >= 0 ? data[next * channels + right] : 0.f;
      const float t = static_cast<float>(voice.remainder) / kSampleRate;
      left += (nl - left) * t;
      rightSample += (nr - rightSample) * t;
    }
    out[i * kChannels] += left * gain;
    out[i * kChannels + 1] += rightSample * gain;
    // At 44,100 Hz the remainder goes from 0 to 44,100, so the second output frame lies 0.91875 of
    // the way to source frame 1. The next step gives 88,200, which moves index to 1 and leaves
    // 40,200. A 48,000 Hz clip keeps a remainder of 0 and is never interpolated.
    voice.remainder += rate;
    if (voice.remainder >= kSampleRate) {
      voice.index += voice.remainder / kSampleRate;
      voice.remainder %= kSampleRate;
      if (voice.index >= length) {
        if (!voice.loop) return false;
        voice.index %= length;
      }
    }
  }
  return true;
}

}  // namespace engine
