// Reads Guitar Pro 7 files with TuxGuitar's own GP7 importer and prints what it found, one JSON
// line per file: {"file":…,"tracks":…,"bars":…,"notes":…} or {"file":…,"error":…}. Started by
// tuxguitarReader.mjs in Java's source-file mode with TuxGuitar's jars on the class path.
import java.io.FileInputStream;
import java.io.InputStream;
import org.herac.tuxguitar.io.base.TGSongReaderHandle;
import org.herac.tuxguitar.io.gpx.v7.GPXInputStream;
import org.herac.tuxguitar.song.factory.TGFactory;
import org.herac.tuxguitar.song.models.TGBeat;
import org.herac.tuxguitar.song.models.TGMeasure;
import org.herac.tuxguitar.song.models.TGSong;
import org.herac.tuxguitar.song.models.TGTrack;

public class ReadGp7 {
  public static void main(String[] args) {
    for (String path : args) System.out.println(read(path));
  }

  private static String read(String path) {
    try (InputStream in = new FileInputStream(path)) {
      TGSongReaderHandle handle = new TGSongReaderHandle();
      handle.setFactory(new TGFactory());
      handle.setInputStream(in);
      new GPXInputStream().read(handle);
      TGSong song = handle.getSong();
      int notes = 0;
      for (int t = 0; t < song.countTracks(); t++) {
        TGTrack track = song.getTrack(t);
        for (int m = 0; m < track.countMeasures(); m++) {
          TGMeasure measure = track.getMeasure(m);
          for (int b = 0; b < measure.countBeats(); b++) {
            TGBeat beat = measure.getBeat(b);
            for (int v = 0; v < beat.countVoices(); v++) notes += beat.getVoice(v).countNotes();
          }
        }
      }
      return String.format(
          "{\"file\":%s,\"tracks\":%d,\"bars\":%d,\"notes\":%d}",
          quote(path), song.countTracks(), song.countMeasureHeaders(), notes);
    } catch (Throwable e) {
      Throwable cause = e.getCause() != null ? e.getCause() : e;
      return String.format("{\"file\":%s,\"error\":%s}", quote(path), quote(cause.toString()));
    }
  }

  private static String quote(String s) {
    StringBuilder out = new StringBuilder("\"");
    for (char c : s.toCharArray()) {
      if (c == '"' || c == '\\') out.append('\\').append(c);
      else if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
      else out.append(c);
    }
    return out.append('"').toString();
  }
}
