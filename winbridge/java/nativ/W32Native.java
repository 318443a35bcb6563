package nativ;

/**
 * What the IDE reads through winbridge.dll: environment variables of its own
 * process and string values from the Windows registry.
 */
public final class W32Native {
    /** Registry roots, as the system's predefined key handles. */
    public static final int HKEY_CLASSES_ROOT = 0x80000000;
    public static final int HKEY_CURRENT_USER = 0x80000001;
    public static final int HKEY_LOCAL_MACHINE = 0x80000002;
    public static final int HKEY_USERS = 0x80000003;
    public static final int HKEY_PERFORMANCE_DATA = 0x80000004;
    public static final int HKEY_CURRENT_CONFIG = 0x80000005;
    public static final int HKEY_DYN_DATA = 0x80000006;

    static {
        System.loadLibrary("winbridge");
    }

    private W32Native() {
    }

    /** The variable's value, or null when it is not set or empty. */
    public static native String getEnv(String name);

    /**
     * "o" followed by the value's text, or "X" followed by an error report
     * (a message, a line feed and the system's error number and text).
     */
    public static native String getRegStringValue(int root, String key, String value);
}
