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

    // A value as the behaviour items take it: decimal digits only, 0 to
    // 2147483647; -1 for anything else.
    private static int count(String text) {
        if (text.isEmpty() || text.length() > 10 || !text.chars().allMatch(c -> c >= '0' && c <= '9')) return -1;
        long value = Long.parseLong(text);
        return value > Integer.MAX_VALUE ? -1 : (int) value;
    }

    public static void main(String[] args) throws IOException {
        if (!env("TESTIDE_RECORD").isEmpty()) {
            record = new FileOutputStream(env("TESTIDE_RECORD"), true);
        }
        int exitAtOnce = -1, exitDelay = 0, lines = 0, longLine = 0;
        boolean ignoreExit = false, ctrlCOnly = false;
        for (String item : env("TESTIDE_BEHAVIOUR").split(",")) {
            if (item.isEmpty()) continue;
            String[] kv = item.split("=", 2);
            String key = kv[0];
            boolean counted = key.equals("exit") || key.equals("exit-delay") || key.equals("lines")
                    || key.equals("long-line");
            boolean flag = key.equals("ignore-exit") || key.equals("ctrl-c-only");
            String problem = null;
            int value = 0;
            if (counted) {
                value = kv.length > 1 ? count(kv[1]) : -1;
                if (value < 0) problem = "\"" + item + "\": " + key + " takes a whole number from 0 to 2147483647";
            } else if (flag) {
                if (kv.length > 1) problem = "\"" + item + "\": " + key + " takes no value";
            } else {
                problem = "unknown item \"" + item + "\"";
            }
            if (problem != null) {
                // Refused before the start is recorded: a mistyped test fails plainly.
                write(System.err, "testide: TESTIDE_BEHAVIOUR: " + problem + "\n");
                Runtime.getRuntime().halt(64);
            }
            switch (key) {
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
