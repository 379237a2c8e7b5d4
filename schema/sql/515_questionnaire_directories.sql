-- The directories a depositor's questionnaire takes its codes from, beside the identity
-- document kinds of docum_types: the places where the depository serves a depositor
-- (serv_place, one character as in ankets) and the types of a legal entity (client_typ, two
-- characters). Their rows arrive with the depository's directory updates.
create table serv_places (
    serv_place  varchar(1) primary key,
    description varchar(120)
);

create table client_types (
    client_typ  varchar(2) primary key,
    description varchar(120)
);
