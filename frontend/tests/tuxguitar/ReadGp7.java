// Reads Guitar Pro 7 files with TuxGuitar's own GP7 importer and prints what it found, one JSON
// line per file: {"file":…,"tracks":…,"bars":…,"notes":…} or {"file":…,"error":…}. With --notes
// first, each line also lists the first track's tuning and capo ("strings", "capo") and every note
// of it ("noteList": bar, string, fret and the effects TuxGuitar found). Started by
// tuxguitarReader.mjs in Java's source-file mode with TuxGuitar's jars on the class path.
import java.io.FileInputStream;
import java.io.InputStream;
import org.herac.tuxguitar.io.base.TGSongReaderHandle;
import org.herac.tuxguitar.io.gpx.v7.GPXInputStream;
import org.herac.tuxguitar.song.factory.TGFactory;
import org.herac.tuxguitar.song.models.TGBeat;
import org.herac.tuxguitar.song.models.TGMeasure;
import org.herac.tuxguitar.song.models.TGNote;
import org.herac.tuxguitar.song.models.TGNoteEffect;
import org.herac.tuxguitar.song.models.TGSong;
import org.herac.tuxguitar.song.models.TGTrack;

public class ReadGp7 {
  public static void main(String[] args) {
    boolean details = args.length > 0 && args[0].equals("--notes");
    for (int i = details ? 1 : 0; i < args.length; i++) System.out.println(read(args[i], details));
  }

  private static String read(String path, boolean details) {
    try (InputStream in = new FileInputStream(path)) {
      TGSongReaderHandle handle = new TGSongReaderHandle();
      handle.setFactory(new TGFactory());
      handle.setInputStream(in);
      new GPXInputStream().read(handle);
      TGSong song = handle.getSong();
      int notes = 0;
      StringBuilder list = new StringBuilder();
      for (int t = 0; t < song.countTracks(); t++) {
        TGTrack track = song.getTrack(t);
        for (int m = 0; m < track.countMeasures(); m++) {
          TGMeasure measure = track.getMeasure(m);
          for (int b = 0; b < measure.countBeats(); b++) {
            TGBeat beat = measure.getBeat(b);
            for (int v = 0; v < beat.countVoices(); v++) {
              notes += beat.getVoice(v).countNotes();
              if (!details || t != 0) continue;
              for (TGNote note : beat.getVoice(v).getNotes()) {
                if (list.length() > 0) list.append(',');
                list.append(describe(m, note));
              }
            }
          }
        }
      }
      String counts = String.format(
          "{\"file\":%s,\"tracks\":%d,\"bars\":%d,\"notes\":%d",
          quote(path), song.countTracks(), song.countMeasureHeaders(), notes);
      if (!details || song.countTracks() == 0) return counts + "}";
      TGTrack first = song.getTrack(0);
      StringBuilder strings = new StringBuilder();
      for (int s = 1; s <= first.stringCount(); s++) {
        if (s > 1) strings.append(',');
        strings.append(first.getString(s).getValue());
      }
      return String.format(
          "%s,\"strings\":[%s],\"capo\":%d,\"noteList\":[%s]}",
          counts, strings, first.getOffset(), list);
    } catch (Throwable e) {
      Throwable cause = e.getCause() != null ? e.getCause() : e;
      return String.format("{\"file\":%s,\"error\":%s}", quote(path), quote(cause.toString()));
    }
  }

  /** One note: bar index, string (1 = highest), fret and the effects found, as a JSON object. */
  private static String describe(int bar, TGNote note) {
    TGNoteEffect e = note.getEffect();
    StringBuilder effects = new StringBuilder();
    String[] names = {"tie", "hammer", "slide", "bend", "dead", "ghost", "accent", "staccato", "vibrato",
        "palmMute", "letRing", "harmonic"};
    boolean[] on = {note.isTiedNote(), e.isHammer(), e.isSlide(), e.isBend(), e.isDeadNote(), e.isGhostNote(),
        e.isAccentuatedNote() || e.isHeavyAccentuatedNote(), e.isStaccato(), e.isVibrato(), e.isPalmMute(),
        e.isLetRing(), e.isHarmonic()};
    for (int i = 0; i < names.length; i++) {
      if (!on[i]) continue;
      if (effects.length() > 0) effects.append(',');
      effects.append(quote(names[i]));
    }
    int bend = e.isBend() && !e.getBend().getPoints().isEmpty()
        ? e.getBend().getPoints().stream().mapToInt(p -> p.getValue()).max().getAsInt() : 0;
    return String.format("{\"bar\":%d,\"string\":%d,\"fret\":%d,\"bend\":%d,\"effects\":[%s]}",
        bar, note.getString(), note.getValue(), bend, effects);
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
