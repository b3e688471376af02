#include "common/error.hpp"

namespace cantora {

std::string error_text(const Error& e) {
    switch (e.kind) {
    case ErrorKind::FileSystem:
        return e.cause;
    case ErrorKind::DigestUnavailable:
        return "the SHA-256 digest could not be started";
    case ErrorKind::TakeOpen:
        return "Open WAV error: " + e.cause;
    case ErrorKind::TakeRead:
        return "Read WAV error: " + e.cause;
    case ErrorKind::CopySourceRead:
        return "read: " + e.cause;
    case ErrorKind::CopyTargetWrite:
        return "write: " + e.cause;
    case ErrorKind::CopyStopped:
        return "stopped";
    case ErrorKind::PackageArgument:
        return "Invalid arguments for export_archive_package: " + e.subject;
    case ErrorKind::PackageNotBase64:
        return "The bytes of " + e.subject + " are not base64";
    case ErrorKind::PackageNotPlainFileName:
        return "Not a plain file name for the archive package: " + e.subject;
    case ErrorKind::PackageDuplicateName:
        return "Two files of the archive package have the same name: " + e.subject;
    case ErrorKind::PackageUnknownTake:
        return "Not a take recorded or recovered by this program: " + e.subject;
    case ErrorKind::PackageTakeUnreadable:
        return "Could not read the take " + e.subject + ": " + e.cause;
    case ErrorKind::PackageTakeChanged:
        return "Take changed since it was recorded: " + e.subject;
    case ErrorKind::PackageFileUnwritable:
        return "Could not write " + e.subject + " in the archive package: " + e.cause;
    case ErrorKind::PackageFolderUnwritable:
        return "Could not create the archive package in " + e.subject + ": " + e.cause;
    case ErrorKind::PackageCrateIncomplete:
        return "The crate metadata cannot be completed: " + e.cause;
    case ErrorKind::PackageFailed:
        return "The archive package could not be written: " + e.cause;
    case ErrorKind::PackageCancelled:
        return "Archive package export cancelled";
    case ErrorKind::BridgeTooLarge:
        return "Invalid bridge call: larger than 8 MiB";
    case ErrorKind::BridgeTooDeep:
        return "Invalid bridge call: nested deeper than 64 levels";
    case ErrorKind::BridgeNotJson:
        return "Invalid bridge call: not JSON text";
    case ErrorKind::BridgeNotObject:
        return "Invalid bridge call: not an object";
    case ErrorKind::BridgeNoCommand:
        return "Invalid bridge call: no command name";
    case ErrorKind::RecorderPoisoned:
        return "Recording lock poisoned";
    case ErrorKind::RecorderBusy:
        return "Recording is already in progress";
    case ErrorKind::RecorderNotRecording:
        return "No active recording";
    case ErrorKind::RecorderInputList:
        return "Input devices error: " + e.cause;
    case ErrorKind::RecorderDeviceNotFound:
        return "Audio device '" + e.subject + "' not found";
    case ErrorKind::RecorderNoDefaultDevice:
        return "No default audio input device found";
    case ErrorKind::RecorderCreateFile:
        return "Failed to create WAV file: " + e.cause;
    case ErrorKind::RecorderInputConfig:
        return "Default input config error: " + e.cause;
    case ErrorKind::RecorderFirstWrite:
        return "The take cannot start: the disk refused its first write (" + e.cause + ")";
    case ErrorKind::RecorderSampleFormat:
        return "Unsupported sample format: " + e.subject;
    case ErrorKind::RecorderBuildStream:
        return "Build input stream error: " + e.cause;
    case ErrorKind::RecorderStartStream:
        return "Failed to start audio stream: " + e.cause;
    case ErrorKind::RecorderFinalize:
        return "Failed to finalize WAV: " + e.cause;
    case ErrorKind::ChunkMissingTakeId:
        return "Missing argument: takeId";
    case ErrorKind::ChunkBadOffset:
        return "offset must be a whole number of samples, 0 or more";
    case ErrorKind::ChunkBadMaxSamples:
        return "maxSamples must be between 1 and " + e.subject;
    case ErrorKind::ChunkUnknownTake:
        return "Unknown take: " + e.subject;
    case ErrorKind::ChunkTakeUnreadable:
        return "Cannot read take " + e.subject + ": " + e.cause;
    }
    return e.cause;
}

} // namespace cantora
