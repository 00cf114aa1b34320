/** Pages anyone may open without signing in; the app's start-up leaves the session and the store alone there. */
export const isPublicPath = (pathname: string) => pathname.startsWith("/book/");
