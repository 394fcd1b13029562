// The permission helpers: names and labels, the server and channel checks, override toggles, and
// the role-hierarchy rules. Pure functions over store data and the signed-in user's id.
export * from './checks';
export * from './hierarchy';
