// The test IDE as a Java program: the launchers start it with a real JVM.
// It speaks the same protocol as the Win32 test IDE (see ../README.md).

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

public final class Vantor {
    private static OutputStream record;

    private static synchronized void record(String entry) {
        if (record == null) return;
        try {
            record.write((entry + "\n").getBytes(StandardCharsets.ISO_8859_1));
            record.flush();
        } catch (IOException ignored) {
            // The record is a test aid; losing it must not change the IDE's behaviour.
        }
    }

    private static void endWith(int code) {
        record("exit " + code);
        Runtime.getRuntime().halt(code);
    }

    private static String unescape(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '\\' && i + 1 < text.length()) {
                char n = text.charAt(++i);
                out.append(n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n);
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }

    private static String env(String name) {
        String value = System.getenv(name);
        return value == null ? "" : value;
    }

    private static void write(PrintStream stream, String text) {
        stream.write(text.getBytes(StandardCharsets.ISO_8859_1), 0, text.length());
        stream.flush();
    }

    public static void main(String[] args) throws IOException {
        if (!env("TESTIDE_RECORD").isEmpty()) {
            record = new FileOutputStream(env("TESTIDE_RECORD"), true);
        }
        int exitAtOnce = -1, exitDelay = 0, lines = 0, longLine = 0;
        boolean ignoreExit = false, ctrlCOnly = false;
        for (String item : env("TESTIDE_BEHAVIOUR").split(",")) {
            String[] kv = item.split("=", 2);
            int value = kv.length > 1 ? Integer.parseInt(kv[1].trim()) : 0;
            switch (kv[0]) {
                case "exit": exitAtOnce = value; break;
                case "ignore-exit": ignoreExit = true; break;
                case "exit-delay": exitDelay = value; break;
                case "ctrl-c-only": ctrlCOnly = true; break;
                case "lines": lines = value; break;
                case "long-line": longLine = value; break;
                default: break;
            }
        }
        // SIGINT and SIGTERM run the shutdown hooks; a kill -9 leaves no trace.
        Runtime.getRuntime().addShutdownHook(new Thread(() -> record("ctrl-c")));

        record("started");
        record("argc=" + args.length);
        for (int i = 0; i < args.length; i++) record("arg[" + i + "]=" + args[i]);
        record("cwd=" + System.getProperty("user.dir"));
        for (String name : env("TESTIDE_ENV").split(";")) {
            if (name.isEmpty()) continue;
            String value = System.getenv(name);
            record(value == null ? "env " + name + " unset" : "env " + name + "=" + value);
        }

        write(System.out, unescape(env("TESTIDE_STDOUT")));
        write(System.err, unescape(env("TESTIDE_STDERR")));
        for (int i = 1; i <= lines; i++) write(System.out, "line " + i + "\n");
        if (longLine > 0) {
            StringBuilder text = new StringBuilder(longLine);
            for (int i = 0; i < longLine; i++) text.append((char) ('0' + i % 10));
            write(System.out, text.toString());
        }
        if (exitAtOnce >= 0) endWith(exitAtOnce);

        boolean obeysExit = !ignoreExit && !ctrlCOnly;
        InputStream in = System.in;
        StringBuilder line = new StringBuilder();
        int c;
        while ((c = in.read()) != -1) {
            if (c != '\n') {
                line.append((char) c);
                continue;
            }
            String request = line.toString();
            line.setLength(0);
            record("request " + request);
            if (request.equals("exit") && obeysExit) {
                if (exitDelay > 0) {
                    try {
                        Thread.sleep(exitDelay);
                    } catch (InterruptedException ignored) {
                        Thread.currentThread().interrupt();
                    }
                }
                endWith(0);
            }
        }
        record("eof");
        if (obeysExit) endWith(0);
        for (;;) {
            try {
                Thread.sleep(1000);
            } catch (InterruptedException ignored) {
                return;
            }
        }
    }
}
