#pragma once

#include "audio/audio_host.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace cantora {

// The audio input layer on PulseAudio (and PipeWire's PulseAudio server). Devices are the server's
// sources, monitors of outputs excepted; a device's id is the source name and its friendly name the
// source's description. Each query opens a short connection of its own; each stream runs its own
// threaded main loop. The server is never autospawned.
class PulseAudioHost : public AudioHost {
  public:
    std::optional<AudioDevice> defaultInputDevice() override;
    std::expected<std::vector<AudioDevice>, Error> inputDevices() override;
    std::expected<std::string, Error> deviceName(const AudioDevice& device) override;
    std::expected<InputConfig, Error> defaultInputConfig(const AudioDevice& device) override;
    std::expected<std::unique_ptr<InputStream>, Error>
    buildInputStream(const AudioDevice& device, const StreamConfig& config, DataCallback onData,
                     ErrorCallback onError, GapCallback onGap) override;

  private:
    // Descriptions seen by the last listing, so naming the listed devices needs no further round trips.
    std::mutex namesMutex_;
    std::map<std::string, std::string> descriptions_;
};

} // namespace cantora
