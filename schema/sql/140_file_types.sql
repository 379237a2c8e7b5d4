-- File types of the files the workstation produces and receives. file_name_template names the
-- output files of a type: ":n:"/":n4:" the last 2/4 characters of the type's counter (counter
-- named by the type), ":dd:" the day, ":m:" the month as one hexadecimal digit, ":c:" the
-- letter, ":ot:" the order type, ".*" the first four characters of the extension. The seed
-- rows are the installation's defaults for the exchange's own types.
create table file_types (
    file_type          varchar(8) not null,
    description        varchar(100),
    file_name_template varchar(50),
    package_file_type  varchar(8),
    allowed_ext        varchar(50),
    constraint file_types_key primary key (file_type)
);

-- The package's ".ZIP" is replaced by ".CRY" when it is encrypted; transit send names stay
-- within the twelve characters a transit file row keeps.
insert into file_types (file_type, description, file_name_template) values
    ('PACKAGE', 'Пакет документов', ':c::ot::m::dd::n:.ZIP'),
    ('XML', 'Поручение в формате XML', ':c::ot::dd::n4:.XML'),
    ('ASADVXML', 'Поручение-уведомление в формате XML', ':c::ot::dd::n4:.XML'),
    ('TRZT', 'Транзитный документ', ':c::m::dd::n4:');
